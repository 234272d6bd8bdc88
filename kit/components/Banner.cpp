/*
 * Keeps one list of banner widgets for the process, newest first, held by QPointer so that deleted
 * ones read as null. show and showStaying put a new banner at the front, place it just above the
 * window's top edge and call restack. restack drops null or dismissing entries, slides the first
 * kMaxShown down into rows of kHeight, and hides the rest. dismiss marks the banner, cancels its
 * expiry, slides it up out of sight and restacks, so the banners below move up; the banner is
 * removed when its animation ends. tap either runs the banner's handler or dismisses it.
 */
#include "kit/components/Banner.h"

#include "kit/foundation/Log.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kit {

namespace {

constexpr int kMaxShown = 3;

std::vector<QPointer<Banner>>& banners() {
    static std::vector<QPointer<Banner>> b; // newest first
    return b;
}

} // namespace

Banner::Banner(const QString& text, bool staying, std::function<void(Banner&)> onTap)
    : m_text(text), m_staying(staying), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("Banner"));
    setCursor(Qt::PointingHandCursor);
}

Banner* Banner::show(const QString& text) {
    if (text.isEmpty())
        return nullptr;
    if (!Window::canShowWidgets()) {
        qCInfo(lcKit).noquote() << "banner (no window):" << text;
        return nullptr;
    }
    auto* banner = new Banner(text, false, {});
    // The expiry task holds a guard rather than the raw pointer, so a banner deleted before
    // kTransientDuration has passed (by dismissAll, for instance) makes the task do nothing.
    QPointer<Banner> guard(banner);
    banner->m_expiry = ScheduledTask::after(kTransientDuration, [guard] {
        if (guard)
            guard->dismiss();
    });
    banners().insert(banners().begin(), banner);
    Window::main().addLayer(banner, Window::Level::Banner, Window::Fill::Keep);
    // Starting at y = -kHeight is what lets restack's animation slide the banner in from above the
    // top edge.
    banner->setGeometry(0, -kHeight, Window::main().width(), kHeight);
    restack();
    return banner;
}

Banner* Banner::showStaying(const QString& text, std::function<void(Banner&)> onTap) {
    if (text.isEmpty())
        return nullptr;
    if (!Window::canShowWidgets()) {
        qCInfo(lcKit).noquote() << "banner (no window):" << text;
        return nullptr;
    }
    auto* banner = new Banner(text, true, std::move(onTap));
    banners().insert(banners().begin(), banner);
    Window::main().addLayer(banner, Window::Level::Banner, Window::Fill::Keep);
    banner->setGeometry(0, -kHeight, Window::main().width(), kHeight);
    restack();
    return banner;
}

std::vector<Banner*> Banner::visibleBanners() {
    std::vector<Banner*> result;
    for (const auto& b : banners())
        if (b && !b->m_dismissing)
            result.push_back(b);
    return result;
}

void Banner::dismissAll() {
    // The list is taken out and emptied before any delete, so banners() is already empty while the
    // deletes run; an entry whose banner is already gone gives delete a null pointer, which does
    // nothing.
    auto all = std::move(banners());
    banners().clear();
    for (const auto& b : all)
        delete b.data();
}

void Banner::restack() {
    std::erase_if(banners(), [](const QPointer<Banner>& b) { return !b || b->m_dismissing; });
    int y = 0;
    int shown = 0;
    for (const auto& b : banners()) {
        // shown counts only the entries kept after the erase; with five banners, the newest three
        // go to y = 0, 64 and 128 and the two oldest are hidden until a later restack has room for
        // them.
        if (shown++ >= kMaxShown) {
            b->QWidget::hide(); // waits until the banners above it are gone
            continue;
        }
        b->QWidget::show();
        b->raise();
        Animation::frame(
            b, QRect(0, y, b->parentWidget() ? b->parentWidget()->width() : b->width(), kHeight),
            kAnimationDuration);
        y += kHeight;
    }
}

void Banner::dismiss() {
    if (m_dismissing)
        return;
    m_dismissing = true;
    m_expiry.cancel();
    QPointer<Banner> self(this);
    // Moving up by bottom + 1 leaves the bottom edge at y = -1, fully above the parent: a banner
    // at y = 64 has bottom 127, moves by -128 and ends at y = -64.
    Animation::frame(this, geometry().translated(0, -geometry().bottom() - 1), kAnimationDuration,
                     [self](bool) {
                         if (self)
                             removeFromSuperview(self);
                     });
    // m_dismissing is already set, so restack drops this banner from the list and moves the ones
    // below it up while it slides away.
    restack();
}

void Banner::tap() {
    if (m_dismissing)
        return;
    qCInfo(lcKit).noquote() << "banner tapped:" << m_text;
    if (m_onTap) {
        auto onTap = m_onTap; // held here: the handler may dismiss the banner
        onTap(*this);
        return;
    }
    dismiss();
}

void Banner::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release outside the banner, after a press that dragged off it, is taken but does not count
    // as a tap.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(28, 28, 30, 240));
    // The application's mark.
    const QRectF icon(12, (height() - 28) / 2.0 + 4, 28, 28);
    QPainterPath path;
    path.addRoundedRect(icon, 7, 7);
    p.fillPath(path, QColor(52, 199, 89));
    p.setPen(Qt::white);
    p.setFont(boldSystemFont(12));
    p.drawText(icon, Qt::AlignCenter, QStringLiteral("EV"));
    // The text, two lines at most, below the status bar's height.
    p.setFont(systemFont(14));
    const QRect textRect(int(icon.right()) + 10, 20, width() - int(icon.right()) - 22,
                         height() - 24);
    const QFontMetrics fm(p.font());
    QString shown = m_text;
    // When the wrapped text is taller than the rect, it is elided to two line widths less two
    // average characters; a width of 300 with an average of 7 leaves 586 pixels before the
    // ellipsis.
    if (fm.boundingRect(textRect, Qt::TextWordWrap, shown).height() > textRect.height())
        shown =
            fm.elidedText(m_text, Qt::ElideRight, textRect.width() * 2 - fm.averageCharWidth() * 2);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown);
    p.fillRect(QRectF(width() / 2.0 - 18, height() - 5, 36, 3), QColor(255, 255, 255, 90));
}

} // namespace kit

#include "kit/components/ProgressHud.h"

#include "kit/ui/Font.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kit {

namespace {

constexpr double kSpinnerInterval = 1.0 / 12;
constexpr int kSpinnerSize = 37;
constexpr int kMargin = 20;
constexpr int kPadding = 4;

} // namespace

ProgressHud* ProgressHud::showHUDAddedTo(QWidget* view, Animated animated) {
    auto* hud = new ProgressHud(view);
    hud->show(animated);
    return hud;
}

ProgressHud* ProgressHud::hudForView(QWidget* view) {
    if (!view)
        return nullptr;
    const auto children = view->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* hud = qobject_cast<ProgressHud*>(*it))
            return hud;
    return nullptr;
}

ProgressHud::ProgressHud(QWidget* view) : QWidget(view), m_font(boldSystemFont(16)) {
    setObjectName(QStringLiteral("ProgressHud"));
    QWidget::hide();
    if (view) {
        setGeometry(view->rect());
        view->installEventFilter(this);
    }
}

ProgressHud::~ProgressHud() = default;

void ProgressHud::setMode(Mode mode) {
    m_mode = mode;
    update();
}

void ProgressHud::setLabelText(const QString& text) {
    m_text = text;
    update();
}

void ProgressHud::setLabelFont(const QFont& font) {
    m_font = font;
    update();
}

void ProgressHud::show(Animated animated) {
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_showing = true;
    QWidget::show();
    raise();
    if (animated == Animated::Yes) {
        Animation::setOpacity(this, 0);
        Animation::opacity(this, 1, kAnimationDuration);
    } else {
        Animation::opacity(this, 1, 0);
    }
    if (m_mode == Mode::Indeterminate && !m_tick.isPending())
        tick();
}

void ProgressHud::hide(Animated animated) {
    m_delayedHide.cancel();
    if (!m_showing)
        return;
    m_showing = false;
    QPointer<ProgressHud> self(this);
    Animation::opacity(this, 0, animated == Animated::Yes ? kAnimationDuration : 0,
                       [self](bool done) {
                           if (self && done)
                               self->finishHide();
                       });
}

void ProgressHud::hide(Animated animated, double afterDelay) {
    m_delayedHide = ScheduledTask::after(afterDelay, [this, animated] { hide(animated); });
}

void ProgressHud::finishHide() {
    m_tick.cancel();
    QWidget::hide();
    removeFromSuperview(this);
}

void ProgressHud::tick() {
    if (m_mode != Mode::Indeterminate || !isVisible())
        return;
    m_spinnerStep = (m_spinnerStep + 1) % 12;
    update();
    m_tick = ScheduledTask::after(kSpinnerInterval, [this] { tick(); });
}

bool ProgressHud::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(m_font);
    const bool spinner = m_mode == Mode::Indeterminate;
    const int maxTextWidth = width() - 4 * kMargin;
    const QRect textBounds = m_text.isEmpty()
                                 ? QRect()
                                 : fm.boundingRect(QRect(0, 0, maxTextWidth, 1000),
                                                   Qt::AlignCenter | Qt::TextWordWrap, m_text);
    int w = std::max(textBounds.width(), spinner ? kSpinnerSize : 0) + 2 * kMargin;
    int h = (spinner ? kSpinnerSize : 0) + (spinner && !m_text.isEmpty() ? kPadding : 0) +
            textBounds.height() + 2 * kMargin;
    if (spinner)
        w = std::max(w, h); // a square at least, as wide as the text needs
    const QRect box((width() - w) / 2, (height() - h) / 2, w, h);
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 10, 10);
    p.fillPath(path, QColor(0, 0, 0, 204));

    int y = box.top() + kMargin;
    if (spinner) {
        const QPointF c(box.center().x() + 0.5, y + kSpinnerSize / 2.0);
        for (int i = 0; i < 12; ++i) {
            const int age = (m_spinnerStep - i + 12) % 12;
            QColor ink(Qt::white);
            ink.setAlphaF(1.0 - age / 13.0);
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            const double a = i * M_PI / 6;
            p.drawLine(QPointF(c.x() + 8 * std::sin(a), c.y() - 8 * std::cos(a)),
                       QPointF(c.x() + 15 * std::sin(a), c.y() - 15 * std::cos(a)));
        }
        y += kSpinnerSize + kPadding;
    }
    if (!m_text.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(m_font);
        p.drawText(QRect(box.left() + kMargin, y, box.width() - 2 * kMargin, textBounds.height()),
                   Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }
}

} // namespace kit

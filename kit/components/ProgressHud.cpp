/*
 * Runs a heads-up overlay that covers its parent view: the constructor sizes it to the view and
 * watches the view's resizes, layoutBox sizes the dark box for the text, font and mode, and
 * paintEvent draws the box, spinner and text clipped to it. show fades it in, clears any sibling
 * overlay still fading out and starts the spinner's tick. hide fades it out, and only a fade that
 * reaches its end calls finishHide, which stops the tick and takes the overlay out of the view.
 * Every setter re-runs layoutBox, so the box follows each change.
 */
#include "kit/components/ProgressHud.h"

#include "kit/ui/Font.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kit {

namespace {

// Twelve steps a second, so the twelve-spoke spinner turns once a second.
constexpr double kSpinnerInterval = 1.0 / 12;
constexpr int kSpinnerSize = 37;
constexpr int kMargin = 20;
constexpr int kPadding = 4;
// Dark enough that what lies under the box does not show through behind its text.
const QColor kBoxColour(0, 0, 0, 235);

} // namespace

// The overlay is made a child of view, which is how hudForView finds it.
ProgressHud* ProgressHud::showHUDAddedTo(QWidget* view, Animated animated) {
    auto* hud = new ProgressHud(view);
    hud->show(animated);
    return hud;
}

ProgressHud* ProgressHud::hudForView(QWidget* view) {
    if (!view)
        return nullptr;
    // Walks the children from the last, so of several overlays the one latest in the view's child
    // list is given.
    const auto children = view->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* hud = qobject_cast<ProgressHud*>(*it))
            return hud;
    return nullptr;
}

ProgressHud::ProgressHud(QWidget* view) : QWidget(view), m_font(boldSystemFont(16)) {
    setObjectName(QStringLiteral("ProgressHud"));
    // Starts hidden, so show's search for fading siblings skips an overlay that was made but never
    // shown.
    QWidget::hide();
    if (view) {
        setGeometry(view->rect());
        // Lets eventFilter keep the overlay the size of the view.
        view->installEventFilter(this);
    }
    layoutBox();
}

ProgressHud::~ProgressHud() = default;

void ProgressHud::setMode(Mode mode) {
    m_mode = mode;
    layoutBox();
}

void ProgressHud::setLabelText(const QString& text) {
    m_text = text;
    layoutBox();
}

void ProgressHud::setLabelFont(const QFont& font) {
    m_font = font;
    layoutBox();
}

void ProgressHud::show(Animated animated) {
    if (QWidget* view = parentWidget()) {
        setGeometry(view->rect());
        // One text at a time: an overlay still fading out of the view goes at once.
        const auto siblings = view->children();
        for (QObject* sibling : siblings) {
            auto* other = qobject_cast<ProgressHud*>(sibling);
            // Not showing yet not hidden means its fade-out is still running; the overlay being
            // shown is skipped.
            if (other && other != this && !other->m_showing && !other->isHidden()) {
                other->m_delayedHide.cancel();
                Animation::opacity(other, 0, 0); // its fade ends unfinished, without a completion
                other->finishHide();
            }
        }
    }
    if (!m_showing) {
        m_box = QRect(); // a new showing starts from the plain width
        layoutBox();
    }
    m_showing = true;
    QWidget::show();
    raise();
    // Animated starts from transparent and fades in over kAnimationDuration (0.3 s); otherwise the
    // opacity goes to 1 at once.
    if (animated == Animated::Yes) {
        Animation::setOpacity(this, 0);
        Animation::opacity(this, 1, kAnimationDuration);
    } else {
        Animation::opacity(this, 1, 0);
    }
    // Starts the spinner only if no tick is queued, so showing twice does not run two ticks.
    if (m_mode == Mode::Indeterminate && !m_tick.isPending())
        tick();
}

void ProgressHud::hide(Animated animated) {
    // A pending delayed hide is dropped even when the overlay is already hiding.
    m_delayedHide.cancel();
    if (!m_showing)
        return;
    m_showing = false;
    QPointer<ProgressHud> self(this);
    // The completion runs only when the fade reaches its end and the overlay still exists; a fade
    // that ends unfinished (done false) leaves the overlay in the view.
    Animation::opacity(this, 0, animated == Animated::Yes ? kAnimationDuration : 0,
                       [self](bool done) {
                           if (self && done)
                               self->finishHide();
                       });
}

void ProgressHud::hide(Animated animated, double afterDelay) {
    // Each call replaces m_delayedHide; hide(animated) and a newer overlay's show cancel it.
    m_delayedHide = ScheduledTask::after(afterDelay, [this, animated] { hide(animated); });
}

void ProgressHud::finishHide() {
    m_tick.cancel();
    QWidget::hide();
    removeFromSuperview(this);
}

void ProgressHud::tick() {
    // The tick stops rescheduling itself once the mode is Text or the overlay is not visible; show
    // starts it again.
    if (m_mode != Mode::Indeterminate || !isVisible())
        return;
    m_spinnerStep = (m_spinnerStep + 1) % 12;
    update();
    m_tick = ScheduledTask::after(kSpinnerInterval, [this] { tick(); });
}

bool ProgressHud::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event goes on to the view; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::resizeEvent(QResizeEvent*) {
    layoutBox();
}

void ProgressHud::layoutBox() {
    const QFontMetrics fm(m_font);
    const bool spinner = m_mode == Mode::Indeterminate;
    // The view's width less a margin each side: a 360-wide view gives 320.
    const int widest = std::max(0, width() - 2 * kMargin);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    // Starting from the box's current width keeps it from narrowing while the overlay is up; show
    // clears m_box before each new showing.
    int w = std::max(kBoxWidth, m_box.width());
    if (!m_text.isEmpty()) {
        // Measures the text wrapped at widest less the two inner margins, with a height too large
        // to cut it. A 250-wide text in a 360-wide view gives w = 290; a longer one wraps at 280
        // and gives w = 320.
        const QRect natural =
            fm.boundingRect(QRect(0, 0, std::max(0, widest - 2 * kMargin), 100000), flags, m_text);
        w = std::max(w, natural.width() + 2 * kMargin);
    }
    w = std::min(w, widest);
    const int textWidth = std::max(0, w - 2 * kMargin);
    // The height is measured again at the final width, which can be wider than the first measure
    // when the box kept an earlier width.
    const int textHeight =
        m_text.isEmpty() ? 0
                         : fm.boundingRect(QRect(0, 0, textWidth, 100000), flags, m_text).height();
    // Example: spinner and one 19-pixel line give 20 + 37 + 4 + 19 + 20 = 100.
    const int h = 2 * kMargin + (spinner ? kSpinnerSize : 0) +
                  (spinner && !m_text.isEmpty() ? kPadding : 0) + textHeight;
    m_box = QRect((width() - w) / 2, (height() - h) / 2, w, h);
    // The text sits one margin above the box's lower edge; QRect's bottom() is one less than top
    // plus height, hence the + 1.
    m_textArea = QRect(m_box.left() + kMargin, m_box.bottom() + 1 - kMargin - textHeight, textWidth,
                       textHeight);
    update();
}

void ProgressHud::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(m_box), 10, 10);
    p.fillPath(path, kBoxColour);
    p.setClipPath(path); // nothing of the overlay is drawn outside its box

    if (m_mode == Mode::Indeterminate) {
        const QPointF c(m_box.center().x() + 0.5, m_box.top() + kMargin + kSpinnerSize / 2.0);
        for (int i = 0; i < 12; ++i) {
            // age counts the steps since spoke i led: the lead spoke (age 0) is opaque, and the
            // one 11 steps behind keeps alpha 2/13.
            const int age = (m_spinnerStep - i + 12) % 12;
            QColor ink(Qt::white);
            ink.setAlphaF(1.0 - age / 13.0);
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            // Spokes lie 30 degrees apart, clockwise from the top, each drawn from radius 8 to 15
            // around c.
            const double a = i * M_PI / 6;
            p.drawLine(QPointF(c.x() + 8 * std::sin(a), c.y() - 8 * std::cos(a)),
                       QPointF(c.x() + 15 * std::sin(a), c.y() - 15 * std::cos(a)));
        }
    }
    if (!m_text.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(m_font);
        p.drawText(m_textArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }
}

} // namespace kit

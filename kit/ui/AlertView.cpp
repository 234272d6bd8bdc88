/*
 * Shows alerts one at a time from a process-wide queue. show() appends an alert, skipping one
 * already queued or a handler-less duplicate. presentNext() then moves the front alert into the
 * visible slot and, when widgets can be shown, puts an AlertWidget on the main window's alert
 * layer. A click on that widget reaches press() through a weak pointer; press() clears the visible
 * slot, removes the widget, runs the alert's handler and presents the next alert. dismissAll()
 * empties the queue without running any handler.
 */
#include "kit/ui/AlertView.h"

#include "kit/foundation/Log.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <deque>

namespace kit {

namespace {

// Box width, height of one button row and side padding of the text, in pixels. Painting,
// textHeight and buttonRects share these, so what is drawn and what is hit-tested agree.
constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kMargin = 16;
// The card is opaque: nothing of the screen behind shows through its text. The buttons' blue
// keeps 4.5:1 on it.
const QColor kCardColour(248, 248, 248);
const QColor kButtonColour(0, 102, 204);

// The on-screen form of the visible alert: a dimmed full-window layer with the alert box.
class AlertWidget : public QWidget {
public:
    AlertWidget(const AlertView& alert, std::function<void(int)> onPress)
        : m_title(alert.title()), m_message(alert.message()), m_buttons(alert.buttons()),
          m_onPress(std::move(onPress)) {
        setObjectName(QStringLiteral("AlertView"));
        // paintEvent covers the whole widget with the translucent dim layer, so Qt does not fill a
        // background first.
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Centred in the widget: a 390x844 layer with a 150-high box puts it at (60, 347).
    QRect box() const {
        const int h = boxHeight();
        return QRect((width() - kBoxWidth) / 2, (height() - h) / 2, kBoxWidth, h);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 100));
        const QRect b = box();
        QPainterPath path;
        path.addRoundedRect(b, 12, 12);
        p.fillPath(path, kCardColour);

        // The 20-pixel top inset and the 4-pixel gap after the title must match textHeight, or the
        // buttons would overlap or drift from the text.
        int y = b.top() + 20;
        // The 10000-pixel height only leaves room to wrap, so boundingRect reports the full
        // wrapped height.
        const QRect textArea(b.left() + kMargin, 0, kBoxWidth - 2 * kMargin, 10000);
        if (!m_title.isEmpty()) {
            p.setFont(boldSystemFont(17));
            p.setPen(Qt::black);
            QRect r = p.boundingRect(textArea.translated(0, y), Qt::AlignHCenter | Qt::TextWordWrap,
                                     m_title);
            p.drawText(r, Qt::AlignHCenter | Qt::TextWordWrap, m_title);
            y = r.bottom() + 4;
        }
        if (!m_message.isEmpty()) {
            p.setFont(systemFont(13));
            p.setPen(Qt::black);
            QRect r = p.boundingRect(textArea.translated(0, y), Qt::AlignHCenter | Qt::TextWordWrap,
                                     m_message);
            p.drawText(r, Qt::AlignHCenter | Qt::TextWordWrap, m_message);
        }

        p.setPen(QColor(0xdb, 0xdb, 0xdf));
        const auto buttons = buttonRects();
        for (const QRect& r : buttons) {
            p.drawLine(b.left(), r.top(), b.right(), r.top());
            if (r.left() > b.left())
                p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        }
        p.setPen(kButtonColour);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            // Only with exactly two buttons is the last one bold; a single button or a stacked
            // list uses the regular font.
            p.setFont(i == buttons.size() - 1 && buttons.size() <= 2 && buttons.size() > 1
                          ? boldSystemFont(17)
                          : systemFont(17));
            if (i == m_pressed)
                p.fillRect(buttons[i].adjusted(0, 1, 0, 0), QColor(0, 0, 0, 20));
            p.drawText(buttons[i], Qt::AlignCenter, m_buttons[i]);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = buttonAt(event->position().toPoint());
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = buttonAt(event->position().toPoint());
        // A click counts only when the release lands on the same button as the press, so dragging
        // off a button cancels it.
        const bool inside = index >= 0 && index == m_pressed;
        // The pressed state is cleared and a repaint requested before m_onPress, which can hide
        // and remove this widget.
        m_pressed = -1;
        update();
        if (inside && m_onPress)
            m_onPress(index);
    }

private:
    // Mirrors paintEvent's layout: 20 above, title height plus 4, message height, and 20 below.
    int textHeight() const {
        QFontMetrics title(boldSystemFont(17));
        QFontMetrics message(systemFont(13));
        const QRect area(0, 0, kBoxWidth - 2 * kMargin, 10000);
        int h = 20;
        if (!m_title.isEmpty())
            h +=
                title.boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, m_title).height() + 4;
        if (!m_message.isEmpty())
            h +=
                message.boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, m_message).height();
        return h + 20;
    }

    int boxHeight() const {
        // Zero buttons give no row, one or two share a single row, and three or more get a row
        // each. For example, three buttons add 3 * 44 = 132 pixels.
        const int rows = m_buttons.size() <= 2 ? (m_buttons.isEmpty() ? 0 : 1) : m_buttons.size();
        return textHeight() + rows * kButtonHeight;
    }

    QList<QRect> buttonRects() const {
        QList<QRect> rects;
        const QRect b = box();
        const int top = b.top() + textHeight();
        // Two buttons are each 135 wide, the second starting 135 pixels in. With no buttons the
        // loop never runs, so kBoxWidth / n is never evaluated.
        if (m_buttons.size() <= 2) {
            const int n = int(m_buttons.size());
            for (int i = 0; i < n; ++i)
                rects.append(
                    QRect(b.left() + i * kBoxWidth / n, top, kBoxWidth / n, kButtonHeight));
        } else {
            for (int i = 0; i < m_buttons.size(); ++i)
                rects.append(QRect(b.left(), top + i * kButtonHeight, kBoxWidth, kButtonHeight));
        }
        return rects;
    }

    int buttonAt(QPoint point) const {
        const auto rects = buttonRects();
        for (qsizetype i = 0; i < rects.size(); ++i)
            if (rects[i].contains(point))
                return int(i);
        return -1;
    }

    QString m_title;
    QString m_message;
    QStringList m_buttons;
    std::function<void(int)> m_onPress;
    int m_pressed = -1;
};

// visible is the alert on screen and waiting holds the rest in show() order. widget turns null by
// itself once the widget is deleted. observer hears every alert that show() accepts.
struct AlertQueue {
    std::shared_ptr<AlertView> visible;
    std::deque<std::shared_ptr<AlertView>> waiting;
    QPointer<QWidget> widget;
    std::function<void(const AlertView&)> observer;
};

AlertQueue& queue() {
    static AlertQueue q;
    return q;
}

bool hasWidgets() {
    return Window::canShowWidgets();
}

} // namespace

// Exposes the private state changes to the queue functions below.
struct AlertViewAccess {
    static void setVisible(AlertView& alert, bool visible) { alert.m_visible = visible; }
};

namespace {

// Does nothing while an alert is up or nothing waits, so show() and press() can both call it
// unconditionally. Without widgets the alert still becomes visible, and only a direct press() ends
// it.
void presentNext() {
    AlertQueue& q = queue();
    if (q.visible || q.waiting.empty())
        return;
    q.visible = q.waiting.front();
    q.waiting.pop_front();
    AlertViewAccess::setVisible(*q.visible, true);
    qCInfo(lcKit).noquote() << "alert:" << q.visible->title() << q.visible->message();
    if (hasWidgets()) {
        // The widget's callback holds the alert only weakly; once the alert is gone, a click does
        // nothing.
        std::weak_ptr<AlertView> weak = q.visible;
        auto* widget = new AlertWidget(*q.visible, [weak](int index) {
            if (auto alert = weak.lock())
                alert->press(index);
        });
        Window::main().addLayer(widget, Window::Level::Alert);
        widget->show();
        q.widget = widget;
    }
}

} // namespace

AlertView::AlertView(QString title, QString message, QStringList buttons,
                     std::function<void(int)> onButton)
    : m_title(std::move(title)), m_message(std::move(message)), m_buttons(std::move(buttons)),
      m_onButton(std::move(onButton)) {}

std::shared_ptr<AlertView> AlertView::make(const QString& title, const QString& message,
                                           const QStringList& buttons,
                                           std::function<void(int)> onButton) {
    return std::shared_ptr<AlertView>(new AlertView(title, message, buttons, std::move(onButton)));
}

void AlertView::show() {
    AlertQueue& q = queue();
    auto self = shared_from_this();
    if (q.visible == self || std::find(q.waiting.begin(), q.waiting.end(), self) != q.waiting.end())
        return;
    // The user would read the same alert twice: the one up or waiting stands for both. An alert
    // with an action of its own always joins the queue, since its caller waits for its answer.
    const auto same = [this](const std::shared_ptr<AlertView>& other) {
        return other && !other->m_onButton && other->m_title == m_title &&
               other->m_message == m_message && other->m_buttons == m_buttons;
    };
    // Only a handler-less alert is dropped as a duplicate, and only against handler-less alerts
    // with equal title, message and buttons.
    if (!m_onButton && (same(q.visible) || std::any_of(q.waiting.begin(), q.waiting.end(), same)))
        return;
    q.waiting.push_back(self);
    // The observer runs while the alert is still waiting, before presentNext may make it visible.
    if (q.observer)
        q.observer(*this);
    presentNext();
}

void AlertView::press(int index) {
    AlertQueue& q = queue();
    if (q.visible.get() != this || index < 0 || index >= m_buttons.size())
        return;
    // q.visible may hold the last reference; without this local copy, resetting it could destroy
    // the alert before its handler runs.
    auto self = shared_from_this(); // alive through the callback
    q.visible.reset();
    m_visible = false;
    if (q.widget) {
        q.widget->hide();
        removeFromSuperview(q.widget);
    }
    // The handler runs after the slot is cleared, so an alert it shows is presented at once, and
    // the following presentNext finds nothing to do.
    if (m_onButton)
        m_onButton(index);
    presentNext();
}

std::shared_ptr<AlertView> AlertView::visibleAlert() {
    return queue().visible;
}

void AlertView::setShowObserver(std::function<void(const AlertView&)> observer) {
    queue().observer = std::move(observer);
}

// No handler runs. The widget is deleted outright rather than removed, and waiting alerts are
// simply released.
void AlertView::dismissAll() {
    AlertQueue& q = queue();
    if (q.visible)
        q.visible->m_visible = false;
    q.visible.reset();
    q.waiting.clear();
    if (q.widget)
        delete q.widget.data();
}

} // namespace kit

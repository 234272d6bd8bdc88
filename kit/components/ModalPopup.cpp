/*
 * Implements the shared modal popup with three private widget types: PopupController, whose view
 * is a PopupLayer (the translucent full-window layer), and PopupContainer, the rounded card
 * holding the caller's content. show tears down any earlier layer, builds the new one hidden and
 * schedules a zero-delay task that reveals and raises it. hide cancels that task, clears the
 * popup's pointers at once and removes the layer after an optional fade. Releases on the layer
 * call tapOutside, which hides only when tap dismissal is on. The container accepts its own
 * presses, so taps on the card do not reach the layer.
 */
#include "kit/components/ModalPopup.h"

#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kit {

namespace {

// The popup's full-window layer: a dimmed background; a tap on it outside the container is the
// popup's tap outside.
class PopupLayer : public QWidget {
public:
    PopupLayer() { setObjectName(QStringLiteral("ModalPopup")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Alpha 110 of 255 dims the window underneath without hiding it.
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Only the current layer counts: a layer still fading out after hide or a replacement no
        // longer matches layer() and ignores the tap.
        if (ModalPopup::shared().layer() == this)
            ModalPopup::shared().tapOutside();
    }
};

// The white rounded card that holds the content.
class PopupContainer : public QWidget {
public:
    explicit PopupContainer(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ModalPopupContainer"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Corners are rounded with an 8-point radius.
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, Qt::white);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

class PopupController : public ViewController {
public:
    void loadView() override { setView(new PopupLayer); }
};

} // namespace

ModalPopup& ModalPopup::shared() {
    static ModalPopup popup;
    return popup;
}

void ModalPopup::show(QWidget* content, Animated animated) {
    if (!content)
        return;
    // Null content, or a window that cannot show widgets, returns early and leaves any current
    // popup in place.
    if (!Window::canShowWidgets())
        return;
    // A new show replaces the layer of an earlier one at once. Content shown again is taken out
    // of the old layer first, since the layer's destruction takes its children with it.
    if (m_layer) {
        if (m_layer->isAncestorOf(content))
            content->setParent(nullptr);
        auto oldRoot = std::move(m_root);
        QWidget* oldLayer = m_layer;
        m_layer.clear();
        // The old root gets an unanimated disappearance transition around the layer's removal,
        // since the replacement is immediate.
        if (oldRoot)
            oldRoot->beginAppearanceTransition(false, Animated::No);
        removeFromSuperview(oldLayer);
        if (oldRoot)
            oldRoot->endAppearanceTransition();
    }

    Window& window = Window::main();
    // A fresh controller each time, so the reveal task below can tell by identity whether its show
    // has been replaced.
    m_root = std::make_shared<PopupController>();
    QWidget* layer = m_root->view();
    m_layer = layer;
    window.addLayer(layer, Window::Level::Popup);
    layer->hide(); // becomes visible on the next turn of the run loop

    // For example, 200×100 content gives a 234×134 container; in a 375×667 window it lands at (71,
    // 267).
    const QSize size = content->size() + QSize(2 * kContainerInset, 2 * kContainerInset);
    const QPointF centre(window.width() / 2.0, window.height() / 2.0);
    const QPoint origin(int(std::round(centre.x() - size.width() / 2.0)),
                        int(std::round(centre.y() - size.height() / 2.0)));
    auto* container = new PopupContainer(layer);
    container->setGeometry(QRect(origin, size));
    m_container = container;
    // Reparenting puts the content inside the container, so the layer's destruction takes it
    // along.
    content->setParent(container);
    content->move(kContainerInset, kContainerInset);
    content->show();
    m_content = content;

    std::weak_ptr<ViewController> root = m_root;
    // The weak root and the identity check skip the reveal if a hide or another show came first.
    m_reveal = ScheduledTask::after(0, [this, root, animated] {
        auto controller = root.lock();
        if (!controller || controller != m_root || !m_layer)
            return;
        controller->beginAppearanceTransition(true, animated);
        // Starts fully transparent so the fade begins from nothing; when not animated, the opacity
        // call below runs with zero duration.
        if (animated == Animated::Yes)
            Animation::setOpacity(m_layer, 0);
        m_layer->show();
        m_layer->raise();
        Window::main().addLayer(m_layer, Window::Level::Popup); // above layers added meanwhile
        Animation::opacity(m_layer, 1, animated == Animated::Yes ? kAnimationDuration : 0,
                           [root](bool) {
                               if (auto c = root.lock())
                                   c->endAppearanceTransition();
                           });
    });
}

void ModalPopup::hide(Animated animated) {
    if (!m_layer)
        return;
    m_reveal.cancel();
    // State is cleared before any fade, so isShowing turns false at once and a show during the
    // fade builds a fresh layer.
    auto root = std::move(m_root);
    QPointer<QWidget> layer = m_layer;
    m_layer.clear();
    m_container.clear();
    m_content.clear();
    if (root)
        root->beginAppearanceTransition(false, animated);
    // Captures the handler as it is now, so a setOnHide call during the fade does not change which
    // handler runs.
    auto finish = [root, layer, onHide = m_onHide](bool) {
        if (layer)
            removeFromSuperview(layer);
        if (root)
            root->endAppearanceTransition();
        if (onHide)
            onHide();
    };
    // A layer not yet revealed is not visible, so it is removed at once even when animated.
    if (animated == Animated::Yes && layer->isVisible())
        Animation::opacity(layer, 0, kAnimationDuration, finish);
    else
        finish(true);
}

void ModalPopup::tapOutside() {
    if (m_dismissOnTap)
        hide(Animated::Yes);
}

} // namespace kit

#pragma once

#include "kit/foundation/ScheduledTask.h"
#include "kit/ui/Animation.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kit {

class ViewController;

// The shared modal popup: shows a content view centred over the screen on a dimmed layer of its
// own, dismissed by a tap outside the content or by code. Each show makes a new layer, root
// screen and container, replacing those of an earlier show. Main thread only.
class ModalPopup {
public:
    static constexpr int kContainerInset = 17;
    static constexpr double kAnimationDuration = 0.25;

    static ModalPopup& shared();

    // Shows content: a new full-window layer on the main window (at the popup level) with the
    // popup's own screen as its root, a container grown by kContainerInset on every side and
    // centred (origin rounded to whole points, halves away from zero), the content at
    // (kContainerInset, kContainerInset) with its own size. The layer becomes visible on the
    // next turn of the run loop, so the caller can finish the content first; animated, it fades
    // and scales in. The popup draws no close button of its own.
    void show(QWidget* content, Animated animated);
    // Hides and deletes the current layer (content views without a strong reference go with it).
    void hide(Animated animated);

    // Whether a layer is shown (or about to be).
    bool isShowing() const { return !m_layer.isNull(); }
    QWidget* layer() const { return m_layer; }
    QWidget* container() const { return m_container; }
    QWidget* content() const { return m_content; }
    // The popup's own screen, root of its layer: presentations over the popup go through it.
    std::shared_ptr<ViewController> rootViewController() const { return m_root; }

    // The popup's two switches, both on from the start.
    bool showsCloseButton() const { return m_showsCloseButton; }
    void setShowsCloseButton(bool shows) { m_showsCloseButton = shows; }
    bool dismissesOnTapOutside() const { return m_dismissOnTap; }
    void setDismissesOnTapOutside(bool dismisses) { m_dismissOnTap = dismisses; }

    // What a tap on the layer outside the content does (the phone's script and tests).
    void tapOutside();

    // Runs after each hide.
    void setOnHide(std::function<void()> onHide) { m_onHide = std::move(onHide); }

private:
    ModalPopup() = default;
    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_content;
    std::shared_ptr<ViewController> m_root;
    bool m_showsCloseButton = true;
    bool m_dismissOnTap = true;
    std::function<void()> m_onHide;
    ScheduledTask m_reveal; // the layer's showing on the next turn; a later show or hide cancels
};

} // namespace kit

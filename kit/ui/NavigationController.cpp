/*
 * Keeps screens in m_stack, root first and top last, and shows the top's view in a StackView
 * content widget with the NavigationBar raised over it. Push and pop change the stack at once.
 * They then store the rest of the transition (final frames, hiding or removing the old view, the
 * "did" appearance events, clearing the parent) in m_finishTransition. That closure runs right
 * away, or when the slide m_transition completes. Each push or pop first calls finishTransition(),
 * so an unfinished slide ends before the stack changes again.
 */
#include "kit/ui/NavigationController.h"

#include "kit/ui/NavigationBar.h"
#include "kit/ui/Window.h"

#include <QResizeEvent>

namespace kit {

namespace {

// The navigation controller's view: lays its children out whenever it is resized.
class StackView : public QWidget {
public:
    // Forwards each resize of the content widget to the controller's layout callback.
    explicit StackView(std::function<void()> onResize) : m_onResize(std::move(onResize)) {
        setObjectName(QStringLiteral("NavigationStack"));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (m_onResize)
            m_onResize();
    }

private:
    std::function<void()> m_onResize;
};

} // namespace

// The constructor is protected, so this is how controllers are made. A null root leaves the stack
// empty.
std::shared_ptr<NavigationController>
NavigationController::make(std::shared_ptr<ViewController> root) {
    std::shared_ptr<NavigationController> nav(new NavigationController);
    if (root) {
        root->setParentViewController(nav);
        nav->m_stack.push_back(std::move(root));
    }
    return nav;
}

NavigationController::~NavigationController() {
    // The slide's completion locks a weak pointer to this controller, which no longer resolves
    // during destruction, so the slide is cancelled directly.
    if (m_transition)
        Animation::cancel(m_transition);
}

void NavigationController::loadView() {
    // Re-lays every stacked screen whose view sits in the content, not only the top one. The bar
    // spans the full width at status-bar height plus 44.
    auto* stack = new StackView([this] {
        for (const auto& c : m_stack)
            if (c->isViewLoaded() && c->view()->parentWidget() == m_content)
                layoutChild(*c);
        if (m_bar)
            m_bar->setGeometry(0, 0, m_content->width(),
                               Window::kStatusBarHeight + NavigationBar::kHeight);
    });
    stack->resize(Window::main().size());
    m_content = stack;
    m_bar = new NavigationBar(stack);
    m_bar->setTopInset(Window::kStatusBarHeight);
    m_bar->setGeometry(0, 0, stack->width(), Window::kStatusBarHeight + NavigationBar::kHeight);
    // Applies a setNavigationBarHidden() call made before the view existed.
    m_bar->setVisible(!m_barHidden);
    setView(stack);
    showTop();
}

void NavigationController::layoutChild(ViewController& controller) {
    // Each screen fills the whole content and extends under the bar.
    controller.view()->setGeometry(m_content->rect());
}

void NavigationController::showTop() {
    auto top = topViewController();
    if (!top)
        return;
    QWidget* v = top->view();
    if (v->parentWidget() != m_content)
        v->setParent(m_content);
    layoutChild(*top);
    v->show();
    // Views are added after the bar, so the bar must be raised or the new view would cover it.
    m_bar->raise();
    updateBar();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return m_stack.empty() ? nullptr : m_stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top)
        if (auto presented = top->presentedViewController())
            return presented;
    return top;
}

NavigationBar* NavigationController::navigationBar() {
    // Called only to force loadView(), so that m_bar exists.
    view();
    return m_bar;
}

void NavigationController::setNavigationBarHidden(bool hidden, Animated) {
    // The animation flag is not used; the bar is shown or hidden at once.
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setVisible(!hidden);
}

void NavigationController::updateBar() {
    if (!m_bar)
        return;
    auto top = topViewController();
    if (!top) {
        m_bar->setItem(nullptr, {}, {});
        return;
    }
    QString backTitle;
    // The back title comes from the screen below. An empty title, or one longer than 6 characters,
    // is replaced by the fixed fallback.
    if (m_stack.size() > 1) {
        backTitle = m_stack[m_stack.size() - 2]->title();
        if (backTitle.isEmpty() || backTitle.size() > 6)
            backTitle = QStringLiteral("返回");
    }
    // A weak pointer keeps the bar's back action from holding this controller alive. A back tap
    // pops with animation.
    std::weak_ptr<ViewController> weak = shared_from_this();
    m_bar->setItem(&top->navigationItem(), backTitle, [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
            self->popViewController(Animated::Yes);
    });
}

void NavigationController::finishTransition() {
    if (m_transition) {
        Animation::cancel(m_transition); // its completion finishes the transition
        m_transition = 0;
    }
    // The closure is moved out and cleared before it runs, so re-entering finishTransition()
    // cannot run it twice.
    if (auto finish = std::move(m_finishTransition)) {
        m_finishTransition = nullptr;
        finish();
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              Animated animated) {
    if (!controller)
        return;
    // A duplicate push is ignored; a screen appears at most once in the stack.
    if (std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    finishTransition();
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    std::weak_ptr<NavigationController> weakSelf = self;
    std::weak_ptr<ViewController> weakController = controller;
    controller->setParentViewController(self);
    // Item changes refresh the bar only while that screen is on top. Both pointers are weak, so
    // neither the item nor the controller keeps the other alive.
    controller->navigationItem().setOnChange([weakSelf, weakController] {
        auto s = weakSelf.lock();
        if (s && s->topViewController() == weakController.lock())
            s->updateBar();
    });
    auto old = topViewController();
    m_stack.push_back(controller);
    // Before the view is loaded, only the stack changes; loadView() later shows the top through
    // showTop().
    if (!isViewLoaded())
        return;

    const bool events = isVisible();
    // Loading here makes the new screen's viewDidLoad come before any appearance event.
    QWidget* newView = controller->view(); // loads it first
    if (events && old)
        old->beginAppearanceTransition(false, animated);
    if (events)
        controller->beginAppearanceTransition(true, animated);
    newView->setParent(m_content);
    layoutChild(*controller);
    newView->show();
    m_bar->raise();
    updateBar();

    // Zero-duration frame animations snap both views to their final frames. The old view is hidden
    // unless it is somehow on top again. The "did" events follow, old screen first.
    m_finishTransition = [old, controller, events, this] {
        Animation::frame(controller->view(), m_content->rect(), 0);
        if (old && old->isViewLoaded()) {
            Animation::frame(old->view(), m_content->rect(), 0);
            if (old != topViewController())
                old->view()->hide();
        }
        if (events && old)
            old->endAppearanceTransition();
        if (events)
            controller->endAppearanceTransition();
    };
    if (animated == Animated::Yes && old) {
        const QRect frame = m_content->rect();
        // The new view starts one width to the right while the old slides left by a third; at
        // width 375 it starts at x = 375 and the old view goes to x = −125.
        newView->setGeometry(frame.translated(frame.width(), 0));
        Animation::frame(old->view(), frame.translated(-frame.width() / 3, 0), kTransitionDuration);
        m_transition = Animation::frame(newView, frame, kTransitionDuration, [weakSelf](bool) {
            if (auto s = weakSelf.lock()) {
                // Cleared first so finishTransition() does not cancel the animation that is
                // completing.
                s->m_transition = 0;
                s->finishTransition();
            }
        });
    } else {
        finishTransition();
    }
}

std::shared_ptr<ViewController> NavigationController::popViewController(Animated animated) {
    // The root is never popped, and nothing changes.
    if (m_stack.size() <= 1)
        return nullptr;
    finishTransition();
    auto popped = m_stack.back();
    m_stack.pop_back();
    // A popped screen's item can no longer refresh the bar.
    popped->navigationItem().setOnChange({});
    auto next = topViewController();
    if (!isViewLoaded()) {
        popped->setParentViewController(nullptr);
        return popped;
    }
    const bool events = isVisible();
    if (events)
        popped->beginAppearanceTransition(false, animated);
    if (events)
        next->beginAppearanceTransition(true, animated);
    QWidget* nextView = next->view();
    if (nextView->parentWidget() != m_content)
        nextView->setParent(m_content);
    layoutChild(*next);
    nextView->show();
    // The popped view is kept above the next one so it slides off on top.
    if (popped->isViewLoaded())
        popped->view()->raise();
    m_bar->raise();
    updateBar();

    std::weak_ptr<NavigationController> weakSelf =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    // The popped view leaves the content before the "did" events, and the parent link is cleared
    // last.
    m_finishTransition = [popped, next, events, this] {
        Animation::frame(next->view(), m_content->rect(), 0);
        if (popped->isViewLoaded())
            removeFromSuperview(popped->view());
        if (events) {
            popped->endAppearanceTransition();
            next->endAppearanceTransition();
        }
        popped->setParentViewController(nullptr);
    };
    // The slide runs only when the popped screen has a view to move. The next view starts a third
    // of the width to the left, and the popped view leaves to the right.
    if (animated == Animated::Yes && popped->isViewLoaded()) {
        const QRect frame = m_content->rect();
        nextView->setGeometry(frame.translated(-frame.width() / 3, 0));
        Animation::frame(nextView, frame, kTransitionDuration);
        m_transition = Animation::frame(popped->view(), frame.translated(frame.width(), 0),
                                        kTransitionDuration, [weakSelf](bool) {
                                            if (auto s = weakSelf.lock()) {
                                                s->m_transition = 0;
                                                s->finishTransition();
                                            }
                                        });
    } else {
        finishTransition();
    }
    return popped;
}

void NavigationController::popToRootViewController(Animated animated) {
    // Removes every screen between the root and the top without appearance events. For example,
    // [A, B, C, D] becomes [A, D], and popping D then gives the normal transition.
    while (m_stack.size() > 2) {
        auto c = m_stack[m_stack.size() - 2];
        m_stack.erase(m_stack.end() - 2);
        c->navigationItem().setOnChange({});
        if (c->isViewLoaded())
            removeFromSuperview(c->view());
        c->setParentViewController(nullptr);
    }
    popViewController(animated);
}

// Container callbacks with nothing of their own to do.
void NavigationController::viewWillAppear(Animated) {}
void NavigationController::viewDidAppear(Animated) {}
void NavigationController::viewWillDisappear(Animated) {}
void NavigationController::viewDidDisappear(Animated) {}

} // namespace kit

/*
 * Provides screens' lazily loaded views, parent lookup, modal presentation and appearance states.
 * A presentation is recorded on the presenter's context (by default the outermost controller in
 * its parent chain). The context holds the presented controller strongly, the presented one points
 * back weakly, and the presented view becomes a window layer at the context's level. Both
 * presenting and dismissing send begin transitions at once and end transitions from the
 * animation's finish callback. A presentation's callback first checks that the link still holds.
 * Appearance calls are passed on through appearanceChild.
 */
#include "kit/ui/ViewController.h"

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {

std::shared_ptr<ViewController> outermost(std::shared_ptr<ViewController> controller) {
    // Follows parent links upward until a controller has no live parent.
    while (auto parent = controller->parentViewController())
        controller = parent;
    return controller;
}

} // namespace

namespace {
// Never destroyed: static objects (the shared popup's controller) may outlive any other static.
std::vector<const ViewController*>& liveControllers() {
    static auto* const controllers = new std::vector<const ViewController*>;
    return *controllers;
}
} // namespace

ViewController::ViewController() {
    // The controller is registered on construction and removed on destruction, so live() is in
    // order of creation.
    liveControllers().push_back(this);
}

ViewController::~ViewController() {
    std::erase(liveControllers(), this);
    // The presented screen's back link to this one is cleared.
    if (m_presented)
        m_presented->m_presenting.reset();
}

const std::vector<const ViewController*>& ViewController::live() {
    return liveControllers();
}

QWidget* ViewController::view() {
    // m_loading stops re-entry: a loadView that reads view() gets null instead of recursing.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        if (!m_view)
            setView(new QWidget);
        m_loading = false;
        // viewDidLoad runs after m_loading is cleared, so view() inside it returns the view.
        viewDidLoad();
    }
    return m_view.get();
}

void ViewController::setView(QWidget* view) {
    if (view == m_view.get())
        return;
    QWidget* old = m_view.get();
    // Parent and geometry are read before reset, which releases the old view and can delete it
    // when it has no parent.
    QWidget* parent = old ? old->parentWidget() : nullptr;
    const QRect geometry = old ? old->geometry() : QRect();
    m_view.reset(view);
    if (old && parent && view) {
        // The new view takes the old one's place.
        view->setParent(parent);
        view->setGeometry(geometry);
        view->show();
        // The old view is deleted later unless something still references it.
        removeFromSuperview(old);
    }
}

void ViewController::loadView() {
    auto* view = new QWidget;
    view->resize(Screen::bounds());
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, Qt::white);
    view->setPalette(p);
    if (m_form)
        m_form(view);
    setView(view);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    auto parent = m_parent.lock();
    // Only ancestors are searched, not this controller itself.
    while (parent) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(parent))
            return nav;
        parent = parent->m_parent.lock();
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentationContext() {
    return outermost(shared_from_this());
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    // This controller's own presentation comes first, then the nearest ancestor's.
    if (m_presented)
        return m_presented;
    auto parent = m_parent.lock();
    while (parent) {
        if (parent->m_presented)
            return parent->m_presented;
        parent = parent->m_parent.lock();
    }
    return nullptr;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           Animated animated, std::function<void()> completion) {
    if (!controller)
        return;
    auto context = presentationContext();
    // Only one presentation per context, and a controller already presented elsewhere is refused.
    if (context->m_presented || controller->m_presenting.lock()) {
        qCWarning(lcKit) << "a screen is presented already; not presenting another";
        return;
    }
    QWidget* contextView = context->view();
    const bool covers = controller->m_presentationStyle == PresentationStyle::FullScreen;
    context->m_presented = controller;
    controller->m_presenting = context;

    QWidget* view = controller->view();
    Window& window = Window::main();
    // When the context lives in the main window, the layer takes the level of the context's layer;
    // otherwise it is Normal.
    const Window::Level level =
        contextView->window() == &window ? window.levelOf(contextView) : Window::Level::Normal;
    window.addLayer(view, level);
    const QRect frame = window.rect();

    // Only a full-screen presentation makes the presenter disappear.
    if (covers)
        context->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakContext = context;
    std::weak_ptr<ViewController> weakPresented = controller;
    // A presentation cut short (dismissed, or presented anew, before it was fully on screen)
    // ends here: the dismissal or the new presentation owns the appearance events from then on,
    // and the completion, which means "on screen", does not run.
    auto finish = [weakContext, weakPresented, covers,
                   completion = std::move(completion)](bool finished) {
        auto presented = weakPresented.lock();
        auto c = weakContext.lock();
        if (!finished || !presented || !c || presented->presentingViewController() != c)
            return;
        presented->endAppearanceTransition();
        if (covers) {
            c->endAppearanceTransition();
            if (c->isViewLoaded())
                c->view()->hide(); // covered: nothing of it shows or takes taps
        }
        if (completion)
            completion();
    };
    if (animated == Animated::Yes) {
        // The view starts one window height below its frame and slides up into it.
        view->setGeometry(frame.translated(0, frame.height()));
        Animation::frame(view, frame, kPresentationDuration, std::move(finish));
    } else {
        view->setGeometry(frame);
        // Without animation, finish runs at once, so completion has run before this call returns.
        finish(true);
    }
}

void ViewController::dismissViewController(Animated animated, std::function<void()> completion) {
    auto context = presentationContext();
    auto presented = context->m_presented;
    // With nothing presented on the context, the call is passed to this screen's own presenter, if
    // there is one.
    if (!presented) {
        // Dismissing a presented screen itself goes through its presenter.
        if (auto presenting = m_presenting.lock())
            presenting->dismissViewController(animated, std::move(completion));
        return;
    }
    const bool covers = presented->m_presentationStyle == PresentationStyle::FullScreen;
    // The presenter was hidden when covered; it is shown before it starts to appear again.
    if (covers && context->isViewLoaded())
        context->view()->show();
    presented->beginAppearanceTransition(false, animated);
    if (covers)
        context->beginAppearanceTransition(true, animated);
    // The links are cleared at once, so a new presentation can start during the slide-out, and an
    // earlier presentation's finish then sees the link broken.
    context->m_presented.reset();
    presented->m_presenting.reset();

    // The finish holds both controllers until it runs and ignores the flag, so a dismissal always
    // completes.
    auto finish = [context, presented, covers, completion = std::move(completion)](bool) {
        if (covers)
            context->endAppearanceTransition();
        presented->endAppearanceTransition();
        removeFromSuperview(presented->view());
        if (completion)
            completion();
    };
    QWidget* view = presented->view();
    if (animated == Animated::Yes) {
        // Slides down by the view's own height.
        Animation::frame(view, view->geometry().translated(0, view->height()),
                         kPresentationDuration, std::move(finish));
    } else {
        finish(true);
    }
}

void ViewController::beginAppearanceTransition(bool appearing, Animated animated) {
    if (appearing) {
        // A repeated call in the same direction does nothing; view() loads the view before
        // viewWillAppear.
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        view();
        m_appearance = Appearance::Appearing;
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    // The child gets the event after this controller.
    if (auto child = appearanceChild())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        // With no transition in progress, nothing is sent and nothing is forwarded.
        return;
    }
    if (auto child = appearanceChild())
        child->endAppearanceTransition();
}

} // namespace kit

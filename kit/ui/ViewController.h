#pragma once

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/WeakCallback.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kit {

class NavigationController;

enum class PresentationStyle {
    FullScreen,        // covers the presenter, which disappears
    OverCurrentContext // drawn over the presenter, which stays visible and keeps appearing
};

// A screen: owns its view (loaded when first read), receives the appearance events, carries a
// navigation item and presents other screens. Controllers are shared objects
// (std::shared_ptr); make them with std::make_shared. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static constexpr double kPresentationDuration = 0.35;

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The controllers that exist in the process (made and not yet destroyed), oldest first.
    static const std::vector<const ViewController*>& live();

    // The view, loaded on first use: loadView(), then viewDidLoad().
    QWidget* view();
    bool isViewLoaded() const { return bool(m_view); }
    // Replaces the view (a map can become a screen's view); the controller keeps it alive.
    void setView(QWidget* view);

    // Builds the view: a white view of the screen's size, with the controller's typed form
    // (useForm()) set up on it when it has one.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(Animated) {}
    virtual void viewDidAppear(Animated) {}
    virtual void viewWillDisappear(Animated) {}
    virtual void viewDidDisappear(Animated) {}
    virtual void didReceiveMemoryWarning() {}

    QString title() const { return m_navigationItem.title(); }
    void setTitle(const QString& title) { m_navigationItem.setTitle(title); }
    NavigationItem& navigationItem() { return m_navigationItem; }

    // The navigation controller whose stack holds this screen, or the one that holds its parent.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }

    // The storyboard identifier the controller was made from (empty when made in code).
    const QString& storyboardIdentifier() const { return m_storyboardIdentifier; }

    // Presents controller over this screen's context (the navigation controller holding it, or
    // the window layer it lives in), animated from the bottom. completion runs once the
    // presented screen is fully on screen, and not at all when the presentation is cut short (the
    // screen dismissed before it got there). Presenting while something is presented does
    // nothing.
    void presentViewController(std::shared_ptr<ViewController> controller, Animated animated,
                               std::function<void()> completion = {});
    // Dismisses the screen presented by this one, or this screen when it was presented.
    void dismissViewController(Animated animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    PresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(PresentationStyle style) { m_presentationStyle = style; }

    // Whether the screen is between viewWillAppear and viewWillDisappear.
    bool isVisible() const {
        return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared;
    }

    // Appearance transitions, called by containers: begin sends viewWill(Dis)Appear, end sends
    // viewDid(Dis)Appear. Repeated calls in the same direction are ignored. Containers forward
    // them to the screens they show.
    void beginAppearanceTransition(bool appearing, Animated animated);
    void endAppearanceTransition();

    // A new screen of the main storyboard's scene as T: nothing, with a log line, when the
    // storyboard has no such scene or the scene makes another class.
    template <class T> static std::shared_ptr<T> instantiate(const QString& scene) {
        auto made = Storyboard::main().instantiateViewController(scene);
        auto screen = std::dynamic_pointer_cast<T>(made);
        if (made && !screen)
            qCWarning(lcKit).noquote() << "scene" << scene << "makes another class";
        return screen;
    }
    // field's screen, made first with instantiate<T>(scene) when field holds none.
    template <class T>
    static const std::shared_ptr<T>& instantiate(std::shared_ptr<T>& field, const QString& scene) {
        if (!field)
            field = instantiate<T>(scene);
        return field;
    }

    // Set by the storyboard on the controllers it makes.
    void setStoryboardIdentifier(const QString& identifier) { m_storyboardIdentifier = identifier; }

protected:
    // A typed form: the controller keeps its Designer form object (Ui::X) as a member and its
    // view is built from it, so every fixed widget is reached as m_ui.name. Called from the
    // constructor; ui must live as long as the controller.
    template <class Ui> void useForm(Ui& ui) {
        m_form = [&ui](QWidget* view) { ui.setupUi(view); };
    }

    // Callbacks into this screen (see kit/foundation/WeakCallback.h): weakCallback for
    // controls, notifications and alerts, which never keep the screen alive nor reach it once
    // it is gone; keepingCallback for a request's answers, which keep the screen alive until
    // the operation releases them. Arguments after the member are bound before the caller's.
    template <class Self, class R, class... A, class... Bound>
    auto weakCallback(R (Self::*member)(A...), Bound&&... bound) {
        return kit::weakCallback(std::weak_ptr<Self>(self<Self>()), member,
                                 std::forward<Bound>(bound)...);
    }
    template <class Self, class R, class... A, class... Bound>
    auto keepingCallback(R (Self::*member)(A...), Bound&&... bound) {
        return kit::keepingCallback(self<Self>(), member, std::forward<Bound>(bound)...);
    }
    template <class Self> std::shared_ptr<Self> self() {
        return std::static_pointer_cast<Self>(shared_from_this());
    }

    // Wires button's touch-up-inside (see onTouchUpInside) to member of this screen through
    // weakCallback, with the bound arguments (often the button itself); nothing for no button.
    template <class Self, class R, class... A, class... Bound>
    void connectAction(Button* button, R (Self::*member)(A...), Bound&&... bound) {
        onTouchUpInside(button, weakCallback(member, std::forward<Bound>(bound)...));
    }
    // Observes the notification name on the default centre for as long as this screen lives,
    // through weakCallback; member takes the notification, or nothing when it does not read it.
    template <class Self, class R, class... A>
    void observe(const QString& name, R (Self::*member)(A...)) {
        static_assert(sizeof...(A) <= 1, "an observer takes the notification or nothing");
        NotificationCenter::defaultCenter().addObserver(
            weak_from_this(), name, [callback = weakCallback(member)](const Notification& n) {
                if constexpr (sizeof...(A) == 0)
                    callback();
                else
                    callback(n);
            });
    }

    // Containers: the parent of a child screen (navigation stacks set it).
    void setParentViewController(const std::shared_ptr<ViewController>& parent) {
        m_parent = parent;
    }
    friend class NavigationController;

    // The controller whose view hosts presentations made from this screen.
    virtual std::shared_ptr<ViewController> presentationContext();
    // A container forwards appearance events to the screen it shows; the default has none.
    virtual std::shared_ptr<ViewController> appearanceChild() const { return nullptr; }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    ViewRef<QWidget> m_view;
    bool m_loading = false;
    NavigationItem m_navigationItem;
    std::weak_ptr<ViewController> m_parent;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    PresentationStyle m_presentationStyle = PresentationStyle::FullScreen;
    Appearance m_appearance = Appearance::Disappeared;
    Animated m_transitionAnimated = Animated::No;
    std::function<void(QWidget*)> m_form;
    QString m_storyboardIdentifier;
};

} // namespace kit

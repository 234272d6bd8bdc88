#pragma once

#include "kit/ui/NavigationBar.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <vector>

namespace kit {

// A stack of screens under a navigation bar. The top screen's view fills the controller's view
// (it extends under the bar and the status bar); the bar shows the top screen's navigation item.
// Push and pop send the appearance events in the platform's order:
//   push: new viewDidLoad (first time), old viewWillDisappear, new viewWillAppear,
//         old viewDidDisappear, new viewDidAppear;
//   pop:  old viewWillDisappear, new viewWillAppear, old viewDidDisappear, new viewDidAppear.
// Animated transitions slide over kTransitionDuration on the kit clock; the "did" events come at
// their end.
class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.35;

    static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    void pushViewController(std::shared_ptr<ViewController> controller, Animated animated);
    // Pops the top screen and returns it; nothing (and no change) when only the root is left.
    std::shared_ptr<ViewController> popViewController(Animated animated);
    void popToRootViewController(Animated animated);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const;
    // The presented screen of the top screen when there is one, else the top screen.
    std::shared_ptr<ViewController> visibleViewController() const;

    NavigationBar* navigationBar();
    // Hidden through setNavigationBarHidden() or by hiding the bar itself.
    bool isNavigationBarHidden() const { return m_bar ? m_bar->isHidden() : m_barHidden; }
    void setNavigationBarHidden(bool hidden, Animated animated);

    // Whether a push or pop is still sliding.
    bool isTransitioning() const { return m_transition != 0; }

    void loadView() override;
    void viewWillAppear(Animated animated) override;
    void viewDidAppear(Animated animated) override;
    void viewWillDisappear(Animated animated) override;
    void viewDidDisappear(Animated animated) override;

protected:
    NavigationController() = default;
    std::shared_ptr<ViewController> appearanceChild() const override { return topViewController(); }

private:
    void showTop();
    void updateBar();
    void layoutChild(ViewController& controller);
    void finishTransition();

    std::vector<std::shared_ptr<ViewController>> m_stack;
    NavigationBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    bool m_barHidden = false;
    Animation::Id m_transition = 0;
    std::function<void()> m_finishTransition;
};

} // namespace kit

/*
 * Tests the navigation controller's lifecycle events, its slide, its bar and its present and
 * dismiss, using recorder controllers that write each event into one shared list. The fixture
 * makes two recorders, A and B, installs a navigation controller rooted at A as the window's root,
 * and clears the list, so each test compares only the events its own actions cause. Tests push,
 * pop, present and dismiss, move the fixture's manual clock to end the transitions, and then
 * compare the list, geometry and visibility.
 */
#include "tests/ui/UiFixture.h"

#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"

#include <QStringList>

using kit::Animated;

namespace {

// Records its lifecycle events as "name:event" into a shared log.
class Recorder : public kit::ViewController {
public:
    // The log is held by reference, so the events of every recorder land in one list in the order
    // they happened.
    Recorder(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) {}
    void viewDidLoad() override { m_log << m_name + ":load"; }
    void viewWillAppear(Animated) override { m_log << m_name + ":willAppear"; }
    void viewDidAppear(Animated) override { m_log << m_name + ":didAppear"; }
    void viewWillDisappear(Animated) override { m_log << m_name + ":willDisappear"; }
    void viewDidDisappear(Animated) override { m_log << m_name + ":didDisappear"; }

private:
    QString m_name;
    QStringList& m_log;
};

} // namespace

class NavigationControllerTest : public UiFixture {
public:
    QStringList log;
    // a and b are made before SetUp runs and last for the whole test; every step reuses them.
    std::shared_ptr<Recorder> a = std::make_shared<Recorder>("A", log);
    std::shared_ptr<Recorder> b = std::make_shared<Recorder>("B", log);
    std::shared_ptr<kit::NavigationController> nav;

    void SetUp() override {
        UiFixture::SetUp();
        nav = kit::NavigationController::make(a);
        window().setRootViewController(nav);
        // Clears what installing the controller as root logged for A, so each test starts with an
        // empty list.
        log.clear();
    }
};

TEST_F(NavigationControllerTest, AppearanceEventsInThePlatformsOrder) {
    struct Step {
        const char* name;
        std::function<void(NavigationControllerTest&, Animated)> action;
        QStringList expected;
    };
    // The steps run in this order, and each starts from the state the previous one left: pop
    // undoes push, and dismiss undoes present. Push sends A:didDisappear before B:didAppear, while
    // present sends B:didAppear before A:didDisappear.
    const std::vector<Step> steps = {
        {"push",
         [](auto& t, Animated an) { t.nav->pushViewController(t.b, an); },
         {"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}},
        {"pop",
         [](auto& t, Animated an) { t.nav->popViewController(an); },
         {"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}},
        {"present",
         [](auto& t, Animated an) { t.a->presentViewController(t.b, an); },
         {"A:willDisappear", "B:willAppear", "B:didAppear", "A:didDisappear"}},
        {"dismiss",
         [](auto& t, Animated an) { t.b->dismissViewController(an); },
         {"B:willDisappear", "A:willAppear", "A:didAppear", "B:didDisappear"}},
    };
    for (Animated animated : {Animated::No, Animated::Yes}) {
        for (const Step& step : steps) {
            log.clear();
            step.action(*this, animated);
            // One second of clock time lets an animated transition end before the list is
            // compared.
            clock().advance(1);
            QStringList expected = step.expected;
            if (animated == Animated::Yes)
                expected.removeAll("B:load"); // B's view loads once, in the first round
            EXPECT_EQ(log, expected) << step.name << (animated == Animated::Yes ? " animated" : "");
        }
    }
}

TEST_F(NavigationControllerTest, AnimatedPushSendsDidEventsAtTheEndOfTheSlide) {
    nav->pushViewController(b, Animated::Yes);
    EXPECT_EQ(log, (QStringList{"B:load", "A:willDisappear", "B:willAppear"}));
    // The pushed view starts off screen at the window's right edge, x = 320, and slides in.
    EXPECT_EQ(b->view()->x(), window().width());
    clock().advance(kit::NavigationController::kTransitionDuration);
    EXPECT_EQ(log.last(), "B:didAppear");
    EXPECT_EQ(b->view()->geometry(), window().rect());
    // At the end of the slide A's view is no longer visible within the navigation view.
    EXPECT_FALSE(a->view()->isVisibleTo(nav->view()));
}

TEST_F(NavigationControllerTest, BarShowsTheTopItemAndHides) {
    a->setTitle("车辆");
    auto* right = new QWidget;
    right->resize(20, 23);
    b->navigationItem().setRightBarButtonItems(
        {kit::BarButtonItem::fixedSpace(-5), kit::BarButtonItem::customView(right)});
    nav->pushViewController(b, Animated::No);
    kit::NavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 320, 64));
    EXPECT_EQ(right->parentWidget(), bar);
    // The right view's x is 320 − 16 + 5 − 20 = 289: a 16-point inset from the bar's right edge,
    // pushed back 5 by the −5 fixed space, less the view's own 20-point width. Its y is 20 + 10 =
    // 30.
    EXPECT_EQ(right->geometry(), QRect(320 - 16 + 5 - 20, 20 + 10, 20, 23));

    nav->popViewController(Animated::No);
    EXPECT_EQ(right->parentWidget(), nullptr); // the popped item keeps its view off the bar
    nav->setNavigationBarHidden(true, Animated::No);
    EXPECT_FALSE(bar->isVisibleTo(nav->view()));
}

TEST_F(NavigationControllerTest, AViewMovedIntoAnotherScreenSurvivesThatScreensEnd) {
    auto tab = std::make_shared<Recorder>("Tab", log);
    {
        auto container = std::make_shared<Recorder>("Container", log);
        // Calling view() loads the tab's view. Putting it inside the container's view ties it to a
        // controller whose last shared_ptr ends with this block, once the container has been
        // pushed and popped.
        tab->view()->setParent(container->view());
        nav->pushViewController(container, Animated::No);
        nav->popViewController(Animated::No);
    }
    // One clock turn lets the ended screen's teardown run; the tab's view must come out of it
    // loaded and without a parent.
    clock().advance(1);
    ASSERT_TRUE(tab->isViewLoaded());
    EXPECT_EQ(tab->view()->parentWidget(), nullptr);
}

// A presentation dismissed before it is fully on screen never runs its completion, whether the
// dismissal slides or not: the dismissal alone sends the events that follow, in the platform's
// order, and the presenter ends up shown. A presentation left to finish still runs it once.
TEST_F(NavigationControllerTest, PresentationCutShortRunsNoCompletion) {
    // a and b are reused across both rounds, so each round has to leave a with nothing presented,
    // as checked below, before the next present can start.
    for (Animated dismissal : {Animated::Yes, Animated::No}) {
        SCOPED_TRACE(dismissal == Animated::Yes ? "sliding dismissal" : "immediate dismissal");
        int completions = 0;
        a->presentViewController(b, Animated::Yes, [&] { ++completions; });
        // Half of kPresentationDuration leaves the presentation still sliding in when the
        // dismissal starts.
        clock().advance(kit::ViewController::kPresentationDuration / 2);
        log.clear();
        b->dismissViewController(dismissal);
        clock().advance(1);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(
            log, (QStringList{"B:willDisappear", "A:willAppear", "A:didAppear", "B:didDisappear"}));
        EXPECT_FALSE(a->presentedViewController());
        EXPECT_FALSE(nav->view()->isHidden());
    }

    int completions = 0;
    a->presentViewController(b, Animated::Yes, [&] { ++completions; });
    clock().advance(kit::ViewController::kPresentationDuration);
    EXPECT_EQ(completions, 1);
    // After a full presentation the navigation view is hidden under b; a presentation cut short
    // ends with it shown.
    EXPECT_TRUE(nav->view()->isHidden()) << "covered";
    b->dismissViewController(Animated::No);
    clock().advance(1);
    EXPECT_EQ(completions, 1);
}

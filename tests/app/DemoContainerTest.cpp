// The demonstration container: opened from the start screen by screen mode, its load, the tabs
// (101 to 104 kept, 105 made anew), the find-car button, the way back to the home tab on
// "ChargeMessage" and "UpdateMessage", a foreign tag, "RefreshDate" with and without a stored
// vehicle, and the way back to the start screen.

#include "tests/support/AppFixture.h"

#include "app/KJViewController.h"
#include "app/demo/KJDemoChargeViewController.h"
#include "app/demo/KJDemoClimateViewController.h"
#include "app/demo/KJDemoFindCarScreen.h"
#include "app/demo/KJDemoHomeViewController.h"
#include "app/demo/KJDemoSettingsViewController.h"
#include "app/demo/KJDemoUpdateViewController.h"
#include "app/demo/KJDemoViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/View.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"

namespace {

// The find-car tab's stand-in: records the find-car states it is handed, and the state it holds
// each time it appears (when the real screen centres its map).
class StandInFindCarScreen : public kit::ViewController, public KJDemoFindCarScreen {
public:
    void setFindCar(bool findCar) override {
        states.push_back(findCar);
        current = findCar;
    }
    void viewWillAppear(kit::Animated) override { atAppearance.push_back(current); }
    std::vector<bool> states;
    std::vector<bool> atAppearance;
    bool current = false;
};

class DemoContainerTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        kit::NotificationCenter::defaultCenter().addObserver(
            m_observer, QStringLiteral("RefreshDate"),
            [this](const kit::Notification& n) { m_refreshes.push_back(n.object); });
    }

    // The start screen on the window, and the container its demonstration button pushes.
    std::shared_ptr<KJDemoViewController> openDemo() {
        m_navigation = std::dynamic_pointer_cast<kit::NavigationController>(
            kit::Storyboard::main().instantiateInitialViewController());
        EXPECT_TRUE(m_navigation);
        if (!m_navigation)
            return nullptr;
        window().setRootViewController(m_navigation);
        settle();
        auto start = std::dynamic_pointer_cast<KJViewController>(m_navigation->topViewController());
        EXPECT_TRUE(start);
        start->btnClick();
        settle();
        auto demo =
            std::dynamic_pointer_cast<KJDemoViewController>(m_navigation->topViewController());
        EXPECT_TRUE(demo);
        return demo;
    }
    void registerFindCarStandIn() {
        kit::Storyboard::main().registerScene(QStringLiteral("KJDemoContactViewController"), [] {
            return std::make_shared<StandInFindCarScreen>();
        });
    }

    static kit::Button* tab(KJDemoViewController& demo, int tag) {
        for (auto* button : demo.btnView()->findChildren<kit::Button*>(Qt::FindDirectChildrenOnly))
            if (button->tag() == tag)
                return button;
        return nullptr;
    }
    static std::vector<int> selectedTabs(KJDemoViewController& demo) {
        std::vector<int> tags;
        for (auto* button : demo.btnView()->findChildren<kit::Button*>(Qt::FindDirectChildrenOnly))
            if (button->isSelected())
                tags.push_back(button->tag());
        return tags;
    }
    // The screen the container holds for a tab.
    static std::shared_ptr<kit::ViewController> screenOf(KJDemoViewController& demo, int tag) {
        switch (tag) {
        case 100:
            return demo.homeVC();
        case 101:
            return demo.chargeVC();
        case 102:
            return demo.climateVC();
        case 103:
            return demo.updateVC();
        case 104:
            return demo.contactVC();
        default:
            return demo.settingVC();
        }
    }
    // The views the content area holds.
    static QList<QWidget*> content(KJDemoViewController& demo) {
        return demo.contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    static bool shows(KJDemoViewController& demo,
                      const std::shared_ptr<kit::ViewController>& screen) {
        return screen && content(demo) == QList<QWidget*>{screen->view()} &&
               !screen->view()->isHidden();
    }

    std::shared_ptr<kit::NavigationController> m_navigation;
    std::shared_ptr<int> m_observer = std::make_shared<int>(0);
    std::vector<kit::Value> m_refreshes;
};

TEST_F(DemoContainerTest, OpensTheSceneOfTheScreenModeWithTheHomeTab) {
    struct Case {
        QSize mode;
        KJDemoViewController::Layout layout;
        int height;
    };
    const Case cases[] = {
        {QSize(640, 1136), KJDemoViewController::Layout::Tall, 568},
        {QSize(640, 960), KJDemoViewController::Layout::Short, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        kit::Screen::setCurrentMode(c.mode);
        window().resize(320, c.height);
        auto demo = openDemo();
        ASSERT_TRUE(demo);
        EXPECT_EQ(demo->layout(), c.layout);
        EXPECT_EQ(demo->btnView()->y(), KJDemoViewController::kTabBarTop);
        // The content area ends at the bottom of the screen, under the tab bar.
        EXPECT_EQ(demo->contentView()->geometry().bottom() + 1, c.height);
        EXPECT_GE(demo->contentView()->y(), demo->btnView()->geometry().bottom());
        EXPECT_TRUE(shows(*demo, demo->homeVC()));
        EXPECT_EQ(demo->homeVC()->view()->size(), demo->contentView()->size());
        EXPECT_EQ(selectedTabs(*demo), std::vector<int>{100});
        EXPECT_FALSE(demo->findBtnSelect());
        EXPECT_EQ(demo->findCarButton()->title(), QStringLiteral("寻车"));
        // The back button in the bar; the bar shows over the container.
        ASSERT_EQ(demo->navigationItem().leftBarButtonItems().size(), 1u);
        EXPECT_FALSE(m_navigation->navigationBar()->isHidden());
        // The other tabs are made when first pressed.
        EXPECT_FALSE(demo->chargeVC());
        EXPECT_FALSE(demo->settingVC());
        EXPECT_FALSE(demo->contactVC());
    }
}

TEST_F(DemoContainerTest, TabsAreKeptButThePreheatTabIsMadeAnew) {
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("u-7"), KJPreferenceKey::userID);
    registerFindCarStandIn();
    auto demo = openDemo();
    ASSERT_TRUE(demo);

    // The charging tab keeps the panel it was left with.
    tab(*demo, 101)->tap();
    auto charge = demo->chargeVC();
    ASSERT_TRUE(shows(*demo, charge));
    charge->confirmButton()->tap();
    ASSERT_FALSE(charge->view2()->isHidden());

    std::map<int, std::shared_ptr<kit::ViewController>> first;
    for (int tag = 101; tag <= 105; ++tag) {
        tab(*demo, tag)->tap();
        EXPECT_EQ(selectedTabs(*demo), std::vector<int>{tag});
        first[tag] = screenOf(*demo, tag);
        EXPECT_TRUE(shows(*demo, first[tag])) << tag;
    }
    for (int tag = 101; tag <= 105; ++tag) {
        tab(*demo, tag)->tap();
        EXPECT_TRUE(shows(*demo, screenOf(*demo, tag))) << tag;
        EXPECT_EQ(screenOf(*demo, tag) == first[tag], tag != 105) << tag;
    }
    EXPECT_FALSE(charge->view2()->isHidden());

    // The second pre-heat screen starts from its own load: its own booking record.
    auto firstPreheat = std::dynamic_pointer_cast<KJDemoSettingsViewController>(first[105]);
    ASSERT_TRUE(firstPreheat);
    EXPECT_NE(firstPreheat->vehicRequest(), demo->settingVC()->vehicRequest());
    EXPECT_TRUE(demo->settingVC()->vehicRequest()->requestApi().description().startsWith(
        QStringLiteral("smsctrl/v1/bookheatmgr/u-7/")));
}

TEST_F(DemoContainerTest, FindCarButtonPressedTwice) {
    KJUTilePrject::saveDataToUserDefaulter(2001, KJPreferenceKey::autoID);
    registerFindCarStandIn();
    auto demo = openDemo();
    ASSERT_TRUE(demo);
    tab(*demo, 102)->tap();

    struct Step {
        bool select;
        const char* title;
    };
    const Step steps[] = {{true, "本机"}, {false, "寻车"}};
    std::shared_ptr<kit::ViewController> map;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        demo->findCarButton()->tap();
        EXPECT_EQ(demo->findBtnSelect(), step.select);
        EXPECT_EQ(demo->findCarButton()->title(), QString::fromUtf8(step.title));
        if (!map)
            map = demo->contactVC();
        EXPECT_EQ(demo->contactVC(), map);
        EXPECT_TRUE(shows(*demo, map));
        // The tab selected before stays selected.
        EXPECT_EQ(selectedTabs(*demo), std::vector<int>{102});
    }
    auto standIn = std::dynamic_pointer_cast<StandInFindCarScreen>(map);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->states, (std::vector<bool>{true, false}));
    // Each press's state is in place when the screen appears.
    EXPECT_EQ(standIn->atAppearance, (std::vector<bool>{true, false}));
    // "RefreshDate" each time, with the stored vehicle as text.
    ASSERT_EQ(m_refreshes.size(), 2u);
    for (const kit::Value& object : m_refreshes) {
        EXPECT_TRUE(object.isText());
        EXPECT_EQ(object.description(), QStringLiteral("2001"));
    }
    // The find-car tab shows the same screen.
    tab(*demo, 104)->tap();
    EXPECT_TRUE(shows(*demo, map));
}

TEST_F(DemoContainerTest, FindCarWithoutAStoredVehicleOrAFindCarScene) {
    kit::Storyboard::main().registerScene(QStringLiteral("KJDemoContactViewController"),
                                          [] { return nullptr; });
    auto demo = openDemo();
    ASSERT_TRUE(demo);
    // No find-car scene: nothing to show, nothing breaks; the state and the post still change.
    demo->findCarButton()->tap();
    EXPECT_TRUE(content(*demo).isEmpty());
    EXPECT_FALSE(demo->contactVC());
    EXPECT_TRUE(demo->findBtnSelect());
    ASSERT_EQ(m_refreshes.size(), 1u);
    EXPECT_TRUE(m_refreshes[0].isNothing());
    tab(*demo, 104)->tap();
    EXPECT_TRUE(content(*demo).isEmpty());
    EXPECT_EQ(selectedTabs(*demo), std::vector<int>{104});
}

TEST_F(DemoContainerTest, ChargeAndUpdateMessagesReturnToTheHomeTabAsItWasLeft) {
    registerFindCarStandIn();
    auto demo = openDemo();
    ASSERT_TRUE(demo);
    auto home = demo->homeVC();
    home->speedButton()->tap();

    struct Case {
        const char* name;
        std::function<void()> leave; // what is shown before the notification
        const char* notification;
    };
    const Case cases[] = {
        {"report tab, ChargeMessage", [&] { tab(*demo, 103)->tap(); }, "ChargeMessage"},
        {"pre-heat tab, UpdateMessage", [&] { tab(*demo, 105)->tap(); }, "UpdateMessage"},
        {"find-car map, ChargeMessage", [&] { demo->findCarButton()->tap(); }, "ChargeMessage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        const bool findState = demo->findBtnSelect();
        kit::NotificationCenter::defaultCenter().post(QString::fromLatin1(c.notification));
        EXPECT_EQ(demo->homeVC(), home);
        EXPECT_TRUE(shows(*demo, home));
        EXPECT_EQ(selectedTabs(*demo), std::vector<int>{100});
        EXPECT_EQ(demo->findBtnSelect(), findState);
        // Not reloaded: it keeps what it showed.
        EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("4"));
    }

    // The charging tab's home button goes the same way; the live screens' names do nothing.
    tab(*demo, 101)->tap();
    demo->chargeVC()->homeButton()->tap();
    EXPECT_TRUE(shows(*demo, home));
    tab(*demo, 103)->tap();
    for (const char* name : {"KJChargeMessage", "KJUpdateMessage", "HiddenNavigationBar"})
        kit::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
    EXPECT_TRUE(shows(*demo, demo->updateVC()));
    EXPECT_FALSE(m_navigation->navigationBar()->isHidden());
}

TEST_F(DemoContainerTest, ForeignTagSelectsItselfAndEmptiesTheContent) {
    auto demo = openDemo();
    ASSERT_TRUE(demo);
    auto* foreign = new kit::Button(demo->btnView());
    kit::setTag(foreign, 300);
    demo->btnClick(foreign);
    EXPECT_EQ(selectedTabs(*demo), std::vector<int>{300});
    EXPECT_TRUE(content(*demo).isEmpty());
    // The home screen lives on and comes back as it was.
    tab(*demo, 100)->tap();
    EXPECT_TRUE(shows(*demo, demo->homeVC()));
}

TEST_F(DemoContainerTest, BackReturnsToTheStartScreenAndNothingReachesTheGoneContainer) {
    auto demo = openDemo();
    ASSERT_TRUE(demo);
    std::weak_ptr<KJDemoViewController> weakDemo = demo;
    std::weak_ptr<KJDemoHomeViewController> weakHome = demo->homeVC();
    demo.reset();
    ASSERT_EQ(m_navigation->viewControllers().size(), 2u);
    auto* back = qobject_cast<kit::Button*>(m_navigation->topViewController()
                                                ->navigationItem()
                                                .leftBarButtonItems()
                                                .front()
                                                .view()
                                                ->findChild<kit::Button*>());
    ASSERT_NE(back, nullptr);
    back->tap();
    settle();
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(m_navigation->navigationBar()->isHidden());
    EXPECT_TRUE(weakDemo.expired());
    // Posts to the gone container reach nothing; the home screen's reveal has ended with it.
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("ChargeMessage"));
    clock().advance(2);
    EXPECT_TRUE(weakHome.expired());
}

} // namespace

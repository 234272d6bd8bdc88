// The demonstration charging, report and climate screens: their panels, the notification that
// takes the container back to its home tab, and the climate screen's local switch.

#include "tests/support/AppFixture.h"

#include "app/demo/KJDemoChargeViewController.h"
#include "app/demo/KJDemoClimateViewController.h"
#include "app/demo/KJDemoUpdateViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/View.h"

namespace {

// Collects every notification posted under the four names the panel screens might use, so each
// test can check both what a button posts and that other buttons post nothing.
class DemoPanelScreensTest : public testing_support::AppFixture {
protected:
    // Observers are added after the base set-up and before any screen is made, so a notification
    // posted while a screen loads is caught too.
    void SetUp() override {
        AppFixture::SetUp();
        for (const char* name :
             {"ChargeMessage", "UpdateMessage", "KJChargeMessage", "KJUpdateMessage"})
            kit::NotificationCenter::defaultCenter().addObserver(
                m_observer, QString::fromLatin1(name),
                [this](const kit::Notification& n) { m_posted.push_back(n); });
    }

    // Used only as the observer key passed to addObserver; the int it holds is never read.
    std::shared_ptr<int> m_observer = std::make_shared<int>(0);
    // Filled by the observer lambda in posting order; a test that reuses the fixture across cases
    // must clear it first.
    std::vector<kit::Notification> m_posted;
};

// Both scenes load as the shared panel base class and are driven the same way, so one loop covers
// the charging and the report screen.
TEST_F(DemoPanelScreensTest, ChargingAndReportPanelsAndTheirNotification) {
    struct Case {
        const char* scene;
        const char* notification;
    };
    const Case cases[] = {
        {"KJDemoChargeViewController", "ChargeMessage"},
        {"KJDemoUpdateViewController", "UpdateMessage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        m_posted.clear();
        auto screen = instantiate<KJDemoPanelViewController>(QString::fromLatin1(c.scene));
        ASSERT_TRUE(screen);
        screen->view();
        // shows(true) means view1 visible and view2 hidden, shows(false) the reverse; any other
        // mix fails both.
        const auto shows = [&](bool view1) {
            return screen->view1()->isHidden() == !view1 && screen->view2()->isHidden() == view1;
        };
        EXPECT_TRUE(shows(true));

        kit::Button button;
        // One button is retagged for each press, so only the tag decides which branch btnClick
        // takes.
        const auto press = [&](int tag) {
            kit::setTag(&button, tag);
            screen->btnClick(&button);
        };
        press(101);
        EXPECT_TRUE(shows(false));
        // The home button keeps the panel the screen shows.
        press(100);
        // Exactly one notification, named after the scene, with no object attached.
        ASSERT_EQ(m_posted.size(), 1u);
        EXPECT_EQ(m_posted[0].name, QString::fromLatin1(c.notification));
        EXPECT_TRUE(m_posted[0].object.isNothing());
        EXPECT_TRUE(shows(false));
        // 102 returns to view1, while 103 and 0 leave the panels alone and post nothing, as the
        // unchanged count of one shows.
        press(102);
        EXPECT_TRUE(shows(true));
        press(103);
        press(0);
        EXPECT_TRUE(shows(true));
        EXPECT_EQ(m_posted.size(), 1u);
    }
}

// The form's confirm, back and home buttons drive the same branches as tags 101, 102 and 100.
TEST_F(DemoPanelScreensTest, ChargingFormButtonsCarryTheirTags) {
    auto screen =
        instantiate<KJDemoChargeViewController>(QStringLiteral("KJDemoChargeViewController"));
    ASSERT_TRUE(screen);
    screen->view();
    screen->confirmButton()->tap();
    EXPECT_FALSE(screen->view2()->isHidden());
    screen->backButton()->tap();
    EXPECT_FALSE(screen->view1()->isHidden());
    screen->homeButton()->tap();
    ASSERT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_posted[0].name, QStringLiteral("ChargeMessage"));
}

TEST_F(DemoPanelScreensTest, ClimateSwitchesLocally) {
    auto screen =
        instantiate<KJDemoClimateViewController>(QStringLiteral("KJDemoClimateViewController"));
    ASSERT_TRUE(screen);
    screen->view();
    EXPECT_FALSE(screen->view1()->isHidden());
    EXPECT_TRUE(screen->view2()->isHidden());
    ASSERT_TRUE(screen->imageView());
    EXPECT_EQ(screen->imageView()->parentWidget(), screen->view1());
    EXPECT_EQ(screen->imageView()->geometry(), QRect(145, 69, 53, 44));
    EXPECT_TRUE(screen->imageView()->isHidden());
    EXPECT_FALSE(screen->openORclose());

    // The temperature button shows the second panel.
    screen->temperatureButton()->tap();
    EXPECT_TRUE(screen->view1()->isHidden());
    EXPECT_FALSE(screen->view2()->isHidden());

    struct Step {
        const char* title;
        bool running;
    };
    // Each tap flips openORclose and sets the button's title; in both states view1 is shown and
    // view2 hidden, so the switch also leaves the temperature panel.
    const Step steps[] = {{"关闭空调", true}, {"打开空调", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        screen->btn()->tap();
        EXPECT_EQ(screen->btn()->title(), QString::fromUtf8(step.title));
        EXPECT_EQ(screen->openORclose(), step.running);
        EXPECT_EQ(screen->imageView()->isHidden(), !step.running);
        EXPECT_EQ(screen->img()->isHidden(), step.running);
        EXPECT_FALSE(screen->view1()->isHidden());
        EXPECT_TRUE(screen->view2()->isHidden());
    }
    // The climate screen posts none of the four notifications.
    EXPECT_TRUE(m_posted.empty());
}

} // namespace

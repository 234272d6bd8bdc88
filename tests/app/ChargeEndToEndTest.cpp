// Scripted sessions of the charging tab against a freshly started evremote-sim (on a free port,
// reached through the dispatcher's and the message gateway's test seams), in this process and on
// the system clock: a start that the service carries out on a linked vehicle, and a start on a
// vehicle reachable only by text message, through the composer to the vehicle's replies in the
// staying banner, all in the tab container. The scripts are in tests/app/scripts; screenshots of
// the charging screen, the delay popup, the composer and the banner are written per screen mode
// under the build folder.

#include "tests/app/EndToEndSupport.h"

#include "app/KJChargeViewController.h"
#include "app/KJMainViewController.h"

#include "kit/components/Banner.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "service/KJUTilePrject.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class ChargeEndToEndTest : public testing_support::EndToEndTest {};

TEST_P(ChargeEndToEndTest, StartChargingByServiceAndByTextMessage) {
    ASSERT_NO_FATAL_FAILURE(launch("charge-", {.textMessages = true}));

    // The linked vehicle: the service starts charging at once.
    ASSERT_TRUE(runScript("charge_session.txt"));
    auto main = container();
    ASSERT_TRUE(main);
    auto charge = main->chargeVC();
    ASSERT_TRUE(charge);
    EXPECT_TRUE(charge->view2()->isVisibleTo(charge->view()));
    EXPECT_EQ(charge->chagestatus(), QStringLiteral("1"));

    // The vehicle reachable only by text message, the third of the list; its report stores its
    // link type before the tab is shown again.
    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap vehicleBtn
expect 车辆列表
wait 1
row 2
expect 粤BD20033
)"),
                         "pick 2003"));
    ASSERT_TRUE(testing_support::pumpUntil(
        [] {
            return KJUTilePrject::receiveValueForKey(KJPreferenceKey::connectType) ==
                   kit::Value("3");
        },
        20s));
    ASSERT_TRUE(runScript("charge_text_session.txt"));

    const auto banners = kit::Banner::visibleBanners();
    ASSERT_FALSE(banners.empty());
    EXPECT_TRUE(banners.front()->isStaying());
    EXPECT_TRUE(banners.front()->text().startsWith(QStringLiteral("已收到短信指令：")))
        << banners.front()->text().toStdString();
    EXPECT_TRUE(charge->isPolling());
    EXPECT_FALSE(m_root->isNavigationBarHidden());
    expectScreenshots(
        {"charge.png", "charge-popup.png", "charge-started.png", "composer.png", "banner.png"});

    kit::Application::shared().terminate(); // ends the reply poll
    EXPECT_FALSE(charge->isPolling());
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, ChargeEndToEndTest, ChargeEndToEndTest::modes(),
                         ChargeEndToEndTest::modeName);

} // namespace

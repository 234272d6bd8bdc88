// A scripted session of the whole application against a freshly started evremote-sim (on a free
// port, reached through the dispatcher's test seam), in this process and on the system clock:
// start screen, login with the demo account, vehicle lookup, the tab container on every tab, the
// vehicle list's second page and the pick of another vehicle, whose report the dashboard shows.
// The scripts are the ones the phone executable runs (tests/app/scripts/login_session.txt, then
// tabs_session.txt); their screenshots are written per screen mode under the build folder.

#include "tests/app/EndToEndSupport.h"

#include "app/AppNames.h"
#include "app/KJHomeViewController.h"
#include "app/KJMainViewController.h"

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Storyboard.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class ScreensEndToEndTest : public testing_support::EndToEndTest {};

TEST_P(ScreensEndToEndTest, LoginToTheDashboard) {
    // The container's scene of each screen mode.
    const QString expectedContainer = GetParam().pixels == QSize(640, 960)
                                          ? QStringLiteral("KJMainViewController4")
                                          : QStringLiteral("KJMainViewController");
    ASSERT_NO_FATAL_FAILURE(launch(""));
    for (const char* script : {"login_session.txt", "tabs_session.txt"})
        ASSERT_TRUE(runScript(script)) << script;

    // On a slow machine the answers and the state-of-charge reveal may outlast the script's
    // waits: give them time before looking.
    const auto revealed = [](KJHomeViewController& home) {
        int shown = 0;
        for (int k = 1; k <= KJHomeViewController::kSegmentCount; ++k)
            shown += !home.img(k)->isHidden();
        return shown;
    };
    constexpr qint64 kPicked = 2011; // the eleventh vehicle: a full battery
    testing_support::pumpUntil(
        [&] {
            auto main = container();
            auto home = main ? main->homeVC() : nullptr;
            return home && home->detailDic()["autoID"].longLongValue() == kPicked &&
                   !home->isRevealRunning() && revealed(*home) == 12;
        },
        30s);

    // The container of this screen mode is on top, with both pages of the list.
    auto main = container();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->storyboardIdentifier(), expectedContainer);
    ASSERT_EQ(main->carList().size(), 13u);
    EXPECT_EQ(main->pageIndex(), 2);
    EXPECT_FALSE(main->carTable()->tableFooterView());
    // Every tab whose screen the storyboard has was made.
    const std::pair<QLatin1String, bool> tabs[] = {
        {SceneId::KJHomeViewController, bool(main->homeVC())},
        {SceneId::KJChargeViewController, bool(main->chargeVC())},
        {SceneId::KJClimateViewController, bool(main->climateVC())},
        {SceneId::KJUpdateViewController, bool(main->updateVC())},
        {SceneId::KJContactViewController, bool(main->contactVC())},
        {SceneId::KJSettingsViewController, bool(main->settingVC())},
    };
    for (const auto& [scene, made] : tabs)
        EXPECT_EQ(made, kit::Storyboard::main().hasScene(scene)) << scene.data();

    // The pick made the eleventh vehicle the current one; the dashboard shows its report (a
    // full battery) and the report coloured the vehicle button by its link type.
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID), kit::Value(kPicked));
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::devicePID),
              main->carList()[10]["terminalPID"]);
    EXPECT_EQ(main->outlets().vehicleBtn->title(), QStringLiteral("粤BD20111"));
    EXPECT_EQ(main->outlets().vehicleBtn->titleColor(), KJMainViewController::kReachableColor);
    EXPECT_EQ(main->outlets().updateBtn->title(), QStringLiteral("     最新上报 "));
    auto home = main->homeVC();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->autoRequest()->vehicleCtxtInfo_autoID(), kit::Value(kPicked));
    EXPECT_EQ(home->detailDic()["autoID"].longLongValue(), kPicked);
    EXPECT_EQ(home->socSum(), 12);
    EXPECT_EQ(revealed(*home), 12);
    EXPECT_EQ(main->outlets().contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
              QList<QWidget*>{home->view()});

    expectScreenshots({"start.png", "login.png", "after-login.png", "container.png",
                       "tab-charge.png", "tab-climate.png", "tab-report.png", "tab-findcar.png",
                       "tab-preheat.png", "tab-home.png", "vehicle-list.png", "vehicle-list-2.png",
                       "picked.png"});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, ScreensEndToEndTest, ScreensEndToEndTest::modes(),
                         ScreensEndToEndTest::modeName);

} // namespace

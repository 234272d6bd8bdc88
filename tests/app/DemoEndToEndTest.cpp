// A scripted session of the demonstration against a freshly started evremote-sim (on a free
// port, through the dispatcher's test seam), in this process and on the system clock: from the
// start screen, without logging in, through every demonstration tab to the pre-heat tab, whose
// booking the service refuses for want of a login, and back to the start screen. The script is
// tests/app/scripts/demo_session.txt; its screenshots are written per screen mode under the
// build folder.

#include "tests/app/EndToEndSupport.h"

#include "app/demo/KJDemoHomeViewController.h"
#include "app/demo/KJDemoSettingsViewController.h"
#include "app/demo/KJDemoViewController.h"

#include "kit/components/ModalPopup.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

class DemoEndToEndTest : public testing_support::EndToEndTest {};

TEST_P(DemoEndToEndTest, EveryDemonstrationTabFromTheStartScreen) {
    // The demonstration's layout of each screen mode.
    const auto expectedLayout = GetParam().pixels == QSize(640, 960)
                                    ? KJDemoViewController::Layout::Short
                                    : KJDemoViewController::Layout::Tall;
    ASSERT_NO_FATAL_FAILURE(launch("demo-"));
    ASSERT_TRUE(runScript("demo_session.txt"));

    auto demo = top<KJDemoViewController>();
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->layout(), expectedLayout);
    // Two pre-heat screens were made; the one shown has the popup open over it.
    ASSERT_TRUE(demo->settingVC());
    EXPECT_TRUE(kit::ModalPopup::shared().isShowing());
    EXPECT_EQ(demo->homeVC()->distanceLeft()->text(), QStringLiteral("35"));
    EXPECT_TRUE(demo->findBtnSelect());
    expectScreenshots({"demo-home.png", "demo-home-climate.png", "demo-charge.png",
                       "demo-charge-started.png", "demo-climate.png",
                       "demo-climate-temperature.png", "demo-report.png", "demo-findcar-tab.png",
                       "demo-findcar.png", "demo-preheat.png", "demo-preheat-refused.png",
                       "demo-preheat-sent.png", "demo-preheat-popup.png"});

    // Back to the start screen, whose bar hides again.
    kit::ModalPopup::shared().hide(kit::Animated::No);
    demo->back();
    demo.reset();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return m_root->viewControllers().size() == 1; }));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return m_root->navigationBar()->isHidden(); }));
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, DemoEndToEndTest, DemoEndToEndTest::modes(),
                         DemoEndToEndTest::modeName);

} // namespace

// A scripted session of the demonstration against a freshly started evremote-sim (on a free
// port, through the dispatcher's test seam), in this process and on the system clock: from the
// start screen, without logging in, through every demonstration tab to the pre-heat tab, whose
// booking the service refuses for want of a login, and back to the start screen. The script is
// tests/app/scripts/demo_session.txt; its screenshots are written per screen mode under the
// build folder.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/demo/KJDemoHomeViewController.h"
#include "app/demo/KJDemoSettingsViewController.h"
#include "app/demo/KJDemoViewController.h"

#include "kit/components/Banner.h"
#include "kit/components/ModalPopup.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Mode {
    QSize pixels;
    KJDemoViewController::Layout layout;
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

class DemoEndToEndTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }
};

TEST_P(DemoEndToEndTest, EveryDemonstrationTabFromTheStartScreen) {
    const Mode mode = GetParam();
    std::string error;
    testing_support::SimProcess::Options simOptions;
    simOptions.binary = EVREMOTE_SIM_BINARY;
    auto sim = testing_support::SimProcess::start(simOptions, &error);
    ASSERT_TRUE(sim) << error;
    setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));

    QTemporaryDir data;
    kit::Preferences::setDataDirectory(data.path());
    kit::Screen::setCurrentMode(mode.pixels);
    const QString output = QStringLiteral(EVREMOTE_SCREENSHOT_DIR "/demo-%1x%2")
                               .arg(mode.pixels.width())
                               .arg(mode.pixels.height());
    QDir(output).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(output));
    QDir::setCurrent(output);

    kit::Storyboard::main().clear();
    auto delegate = makeApplicationDelegate();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().finishLaunching();
    auto root = std::dynamic_pointer_cast<kit::NavigationController>(
        kit::Storyboard::main().instantiateInitialViewController());
    ASSERT_TRUE(root);
    kit::Window::main().setRootViewController(root);
    kit::Window::main().show();

    const auto [status, message] = testing_support::runEndToEndScript("demo_session.txt");
    ASSERT_EQ(status, 0) << message.toStdString();

    auto demo = std::dynamic_pointer_cast<KJDemoViewController>(root->topViewController());
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->layout(), mode.layout);
    // Two pre-heat screens were made; the one shown has the popup open over it.
    ASSERT_TRUE(demo->settingVC());
    EXPECT_TRUE(kit::ModalPopup::shared().isShowing());
    EXPECT_EQ(demo->homeVC()->distanceLeft()->text(), QStringLiteral("35"));
    EXPECT_TRUE(demo->findBtnSelect());
    for (const char* file :
         {"demo-home.png", "demo-home-climate.png", "demo-charge.png", "demo-charge-started.png",
          "demo-climate.png", "demo-climate-temperature.png", "demo-report.png",
          "demo-findcar-tab.png", "demo-findcar.png", "demo-preheat.png",
          "demo-preheat-refused.png", "demo-preheat-sent.png", "demo-preheat-popup.png"})
        EXPECT_TRUE(QFile::exists(output + QLatin1Char('/') + QLatin1String(file))) << file;

    // Back to the start screen, whose bar hides again.
    kit::ModalPopup::shared().hide(kit::Animated::No);
    demo->back();
    demo.reset();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return root->viewControllers().size() == 1; }));
    testing_support::pumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(root->navigationBar()->isHidden());

    kit::AlertView::dismissAll();
    kit::Banner::dismissAll();
    kit::Window::resetMain();
    kit::Application::shared().reset();
    kit::Storyboard::main().clear();
    setVKServiceBaseURLForTesting({});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, DemoEndToEndTest,
                         ::testing::Values(Mode{{640, 1136}, KJDemoViewController::Layout::Tall},
                                           Mode{{640, 960}, KJDemoViewController::Layout::Short}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

} // namespace

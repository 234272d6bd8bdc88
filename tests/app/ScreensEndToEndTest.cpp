// A scripted session of the whole application against a freshly started evremote-sim (on a free
// port, reached through the dispatcher's test seam), in this process and on the system clock:
// start screen, login with the demo account, vehicle lookup, the tab container on every tab, the
// vehicle list's second page and the pick of another vehicle, whose report the dashboard shows.
// The scripts are the ones the phone executable runs (tests/app/scripts/login_session.txt, then
// tabs_session.txt); their screenshots are written per screen mode under the build folder.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/AppNames.h"
#include "app/KJHomeViewController.h"
#include "app/KJMainViewController.h"

#include "kit/components/Banner.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

struct Mode {
    QSize pixels;
    const char* container;
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

class ScreensEndToEndTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }
};

TEST_P(ScreensEndToEndTest, LoginToTheDashboard) {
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
    const QString output = QStringLiteral(EVREMOTE_SCREENSHOT_DIR "/%1x%2")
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

    for (const char* script : {"login_session.txt", "tabs_session.txt"}) {
        const auto [status, message] = testing_support::runEndToEndScript(script);
        ASSERT_EQ(status, 0) << message.toStdString();
    }

    // On a slow machine the answers and the state-of-charge reveal may outlast the script's
    // waits: give them time before looking.
    const auto revealed = [](KJHomeViewController& home) {
        int shown = 0;
        for (int k = 1; k <= KJHomeViewController::kSegmentCount; ++k)
            shown += !home.img(k)->isHidden();
        return shown;
    };
    const auto container = [&] {
        return std::dynamic_pointer_cast<KJMainViewController>(root->topViewController());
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
    EXPECT_EQ(main->storyboardIdentifier(), QString::fromLatin1(mode.container));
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

    for (const char* file :
         {"start.png", "login.png", "after-login.png", "container.png", "tab-charge.png",
          "tab-climate.png", "tab-report.png", "tab-findcar.png", "tab-preheat.png", "tab-home.png",
          "vehicle-list.png", "vehicle-list-2.png", "picked.png"})
        EXPECT_TRUE(QFile::exists(output + QLatin1Char('/') + QLatin1String(file))) << file;

    testing_support::resetAppSeams();
    kit::Preferences::setDataDirectory({});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, ScreensEndToEndTest,
                         ::testing::Values(Mode{{640, 1136}, "KJMainViewController"},
                                           Mode{{640, 960}, "KJMainViewController4"}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

} // namespace

// A scripted session of the whole application against a freshly started evremote-sim (on a free
// port, reached through the dispatcher's test seam), in this process and on the system clock:
// start screen, login with the demo account, vehicle lookup, tab container with the dashboard.
// The script is the one the phone executable runs (tests/app/scripts/login_session.txt); its
// screenshots are written per screen mode under the build folder.
//
// Until the storyboard has the tab container, a stand-in takes its identifiers: it shows the
// dashboard below its bar and posts "RefreshDate" for the stored vehicle, as the container does.

#include "tests/support/AppFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"
#include "phone/ScriptRunner.h"

#include "kit/components/Banner.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// The stand-in tab container: a tab strip under the bar and the dashboard below it.
class StandInContainer : public kit::ViewController {
public:
    static constexpr int kBarBottom = 64;
    static constexpr int kTabStripHeight = 49;

    void viewDidLoad() override {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, kit::Animated::No);
        setTitle(KJUTilePrject::receiveValueForKey(KJPreferenceKey::mobileAutoId).description());
        auto* strip = new QWidget(view());
        strip->setGeometry(0, kBarBottom, view()->width(), kTabStripHeight);
        strip->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
        const char* icons[] = {"tab_home_sel", "tab_charge",  "tab_climate",
                               "tab_report",   "tab_findcar", "tab_preheat"};
        const int slot = view()->width() / 6;
        for (int i = 0; i < 6; ++i) {
            auto* icon = new kit::ImageView(strip);
            icon->setImageName(QString::fromLatin1(icons[i]));
            icon->setGeometry(i * slot + (slot - 26) / 2, (kTabStripHeight - 26) / 2, 26, 26);
        }
        m_home = std::dynamic_pointer_cast<KJHomeViewController>(
            kit::Storyboard::main().instantiateViewController(
                QStringLiteral("KJHomeViewController")));
        const int top = kBarBottom + kTabStripHeight;
        m_home->view()->setParent(view());
        m_home->view()->setGeometry(0, top, view()->width(), view()->height() - top);
        m_home->view()->show();
        kit::NotificationCenter::defaultCenter().post(
            QStringLiteral("RefreshDate"),
            KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID).description());
    }

    std::shared_ptr<KJHomeViewController> m_home;
};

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
    for (const char* identifier : {"KJMainViewController", "KJMainViewController4"})
        if (!kit::Storyboard::main().hasScene(QString::fromLatin1(identifier)))
            kit::Storyboard::main().registerScene(QString::fromLatin1(identifier), [] {
                return std::make_shared<StandInContainer>();
            });
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().finishLaunching();
    auto root = std::dynamic_pointer_cast<kit::NavigationController>(
        kit::Storyboard::main().instantiateInitialViewController());
    ASSERT_TRUE(root);
    kit::Window::main().setRootViewController(root);
    kit::Window::main().show();

    QFile scriptFile(QStringLiteral(EVREMOTE_LOGIN_SCRIPT));
    ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
    QString parseError;
    auto steps = ScriptRunner::parse(QString::fromUtf8(scriptFile.readAll()), scriptFile.fileName(),
                                     &parseError);
    ASSERT_TRUE(steps) << parseError.toStdString();
    ScriptRunner runner(kit::Window::main(), std::move(*steps), scriptFile.fileName());
    std::optional<std::pair<int, QString>> result;
    runner.start([&](int status, const QString& message) { result.emplace(status, message); });
    ASSERT_TRUE(testing_support::pumpUntil([&] { return result.has_value(); }, 90s));
    EXPECT_EQ(result->first, 0) << result->second.toStdString();

    // On a slow machine the answers and the state-of-charge reveal may outlast the script's
    // waits: give them time before looking.
    const auto revealed = [](const std::shared_ptr<KJHomeViewController>& home) {
        int shown = 0;
        for (int k = 1; k <= KJHomeViewController::kSegmentCount; ++k)
            shown += !home->img(k)->isHidden();
        return shown;
    };
    testing_support::pumpUntil(
        [&] {
            auto standIn = std::dynamic_pointer_cast<StandInContainer>(root->topViewController());
            return standIn && !standIn->m_home->distanceLeft()->text().isEmpty() &&
                   standIn->m_home->socSum() >= 1 &&
                   revealed(standIn->m_home) == std::clamp(standIn->m_home->socSum(), 0,
                                                           KJHomeViewController::kSegmentCount);
        },
        30s);

    // The login stored the demo account's vehicle and the lookup its unit, and the container of
    // this screen mode is on top.
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID).description(), "2001");
    EXPECT_FALSE(KJUTilePrject::receiveValueForKey(KJPreferenceKey::devicePID).isNothing());
    ASSERT_TRUE(root->topViewController());
    EXPECT_EQ(root->topViewController()->storyboardIdentifier(),
              QString::fromLatin1(mode.container));
    EXPECT_FALSE(KJUTilePrject::receiveValueForKey(KJPreferenceKey::connectType).isNothing());

    if (auto standIn = std::dynamic_pointer_cast<StandInContainer>(root->topViewController())) {
        auto home = standIn->m_home;
        EXPECT_FALSE(home->distanceLeft()->text().isEmpty());
        EXPECT_GE(home->socSum(), 1);
        EXPECT_EQ(revealed(home),
                  std::clamp(home->socSum(), 0, KJHomeViewController::kSegmentCount));
    }
    for (const char* file : {"start.png", "login.png", "after-login.png", "container.png"})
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

// Scripted sessions of the charging tab against a freshly started evremote-sim (on a free port,
// reached through the dispatcher's and the message gateway's test seams), in this process and on
// the system clock: a start that the service carries out on a linked vehicle, and a start on a
// vehicle reachable only by text message, through the composer to the vehicle's replies in the
// staying banner. The scripts are in tests/app/scripts; screenshots of the charging screen, the
// delay popup, the composer and the banner are written per screen mode under the build folder.
//
// A stand-in takes the tab container's identifiers: it shows the charging tab below its bar as
// the container does (with the tab's panel steps), keeps a dashboard off screen for the reports
// it stores, hides and shows its bar around the composer, and picks a vehicle as its list does.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/AppNames.h"
#include "app/KJChargeViewController.h"
#include "app/KJHomeViewController.h"
#include "phone/ScriptRunner.h"

#include "kit/components/Banner.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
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
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

class StandInContainer : public kit::ViewController {
public:
    static constexpr int kBarBottom = 64;
    static constexpr int kTabStripHeight = 49;

    void viewDidLoad() override {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, kit::Animated::No);
        setTitle(KJUTilePrject::receiveValueForKey(KJPreferenceKey::mobileAutoId).description());
        auto& centre = kit::NotificationCenter::defaultCenter();
        centre.addObserver(weak_from_this(), NotificationName::HiddenNavigationBar,
                           weakCallback(&StandInContainer::setBarHidden, true));
        centre.addObserver(weak_from_this(), NotificationName::ShowNavigationBar,
                           weakCallback(&StandInContainer::setBarHidden, false));

        auto* strip = new QWidget(view());
        strip->setGeometry(0, kBarBottom, view()->width(), kTabStripHeight);
        strip->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
        const char* icons[] = {"tab_home",   "tab_charge_sel", "tab_climate",
                               "tab_report", "tab_findcar",    "tab_preheat"};
        const int slot = view()->width() / 6;
        for (int i = 0; i < 6; ++i) {
            auto* icon = new kit::ImageView(strip);
            icon->setImageName(QString::fromLatin1(icons[i]));
            icon->setGeometry(i * slot + (slot - 26) / 2, (kTabStripHeight - 26) / 2, 26, 26);
        }

        auto& storyboard = kit::Storyboard::main();
        home = std::dynamic_pointer_cast<KJHomeViewController>(
            storyboard.instantiateViewController(SceneId::KJHomeViewController));
        home->view(); // loads and asks for the stored vehicle's report; stays off screen
        charge = std::dynamic_pointer_cast<KJChargeViewController>(
            storyboard.instantiateViewController(SceneId::KJChargeViewController));
        const int top = kBarBottom + kTabStripHeight;
        charge->view()->setParent(view());
        charge->view()->setGeometry(0, top, view()->width(), view()->height() - top);
        charge->view()->show();
        showChargingTab();
    }

    // What the container does each time it shows the charging tab.
    void showChargingTab() {
        const QString step =
            KJUTilePrject::receiveValueForKey(KJPreferenceKey::chargingStep).description();
        const bool charging = step == u"1" || step == u"2";
        charge->view2()->hide();
        charge->view1()->show();
        charge->chageLbl()->setText(charging ? QStringLiteral("您是否需要结束充电？")
                                             : QStringLiteral("您是否需要开始充电?"));
        charge->setChagestatus(charging ? QStringLiteral("1") : QStringLiteral("0"));
        charge->setMainCheck(QStringLiteral("1"));
    }

    // What a pick in the vehicle list does.
    void pickVehicle(qint64 autoID, const QString& devicePID, const QString& simCode) {
        KJUTilePrject::saveDataToUserDefaulter(devicePID, KJPreferenceKey::devicePID);
        KJUTilePrject::saveDataToUserDefaulter(simCode, KJPreferenceKey::simCode);
        KJUTilePrject::saveDataToUserDefaulter(autoID, KJPreferenceKey::autoID);
        kit::NotificationCenter::defaultCenter().post(NotificationName::RefreshDate, autoID);
    }

    std::shared_ptr<KJHomeViewController> home;
    std::shared_ptr<KJChargeViewController> charge;

private:
    void setBarHidden(bool hidden, const kit::Notification&) {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(hidden, kit::Animated::No);
    }
};

QString scriptPath(const char* name) {
    return testing_support::endToEndScriptPath(name);
}

// Runs a script on the main window; the status and the message of its end.
std::pair<int, QString> runScript(const char* name) {
    QFile file(scriptPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {1, QStringLiteral("cannot read ") + file.fileName()};
    QString error;
    auto steps = ScriptRunner::parse(QString::fromUtf8(file.readAll()), file.fileName(), &error);
    if (!steps)
        return {1, error};
    ScriptRunner runner(kit::Window::main(), std::move(*steps), file.fileName());
    std::optional<std::pair<int, QString>> result;
    runner.start([&](int status, const QString& message) { result.emplace(status, message); });
    if (!testing_support::pumpUntil([&] { return result.has_value(); }, 90s))
        return {1, QStringLiteral("the script did not end")};
    return *result;
}

struct Mode {
    QSize pixels;
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

class ChargeEndToEndTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }
};

TEST_P(ChargeEndToEndTest, StartChargingByServiceAndByTextMessage) {
    const QSize mode = GetParam().pixels;
    std::string error;
    testing_support::SimProcess::Options simOptions;
    simOptions.binary = EVREMOTE_SIM_BINARY;
    auto sim = testing_support::SimProcess::start(simOptions, &error);
    ASSERT_TRUE(sim) << error;
    setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));
    kit::MessageGateway::setAddressForTesting(QByteArray::fromStdString(sim->smsGateway()));
    kit::Device::setCanSendText(true);

    QTemporaryDir data;
    kit::Preferences::setDataDirectory(data.path());
    kit::Screen::setCurrentMode(mode);
    const QString output = QStringLiteral(EVREMOTE_SCREENSHOT_DIR "/charge-%1x%2")
                               .arg(mode.width())
                               .arg(mode.height());
    QDir(output).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(output));
    QDir::setCurrent(output);

    kit::Storyboard::main().clear();
    auto delegate = makeApplicationDelegate();
    for (const char* identifier : {"KJMainViewController", "KJMainViewController4"})
        kit::Storyboard::main().registerScene(QString::fromLatin1(identifier),
                                              [] { return std::make_shared<StandInContainer>(); });
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().finishLaunching();
    auto root = std::dynamic_pointer_cast<kit::NavigationController>(
        kit::Storyboard::main().instantiateInitialViewController());
    ASSERT_TRUE(root);
    kit::Window::main().setRootViewController(root);
    kit::Window::main().show();

    // The linked vehicle: the service starts charging at once.
    auto [status, message] = runScript("charge_session.txt");
    ASSERT_EQ(status, 0) << message.toStdString();
    auto standIn = std::dynamic_pointer_cast<StandInContainer>(root->topViewController());
    ASSERT_TRUE(standIn);
    auto charge = standIn->charge;
    EXPECT_TRUE(charge->view2()->isVisibleTo(charge->view()));
    EXPECT_EQ(charge->chagestatus(), QStringLiteral("1"));

    // The vehicle reachable only by text message, picked in the list; its report stores its
    // link type before the tab is shown again.
    standIn->pickVehicle(2003, QStringLiteral("865312040020003"), QStringLiteral("1064899000003"));
    ASSERT_TRUE(testing_support::pumpUntil(
        [] {
            return KJUTilePrject::receiveValueForKey(KJPreferenceKey::connectType) ==
                   kit::Value("3");
        },
        20s));
    standIn->showChargingTab();
    std::tie(status, message) = runScript("charge_text_session.txt");
    ASSERT_EQ(status, 0) << message.toStdString();

    const auto banners = kit::Banner::visibleBanners();
    ASSERT_FALSE(banners.empty());
    EXPECT_TRUE(banners.front()->isStaying());
    EXPECT_TRUE(banners.front()->text().startsWith(QStringLiteral("已收到短信指令：")))
        << banners.front()->text().toStdString();
    EXPECT_TRUE(charge->isPolling());
    EXPECT_FALSE(root->isNavigationBarHidden());
    for (const char* file :
         {"charge.png", "charge-popup.png", "charge-started.png", "composer.png", "banner.png"})
        EXPECT_TRUE(QFile::exists(output + QLatin1Char('/') + QLatin1String(file))) << file;

    kit::Application::shared().terminate(); // ends the reply poll
    EXPECT_FALSE(charge->isPolling());
    charge.reset();
    standIn.reset();
    kit::AlertView::dismissAll();
    kit::Banner::dismissAll();
    kit::Window::resetMain();
    kit::Application::shared().reset();
    kit::Storyboard::main().clear();
    kit::MessageGateway::setAddressForTesting({});
    setVKServiceBaseURLForTesting({});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, ChargeEndToEndTest,
                         ::testing::Values(Mode{{640, 1136}}, Mode{{640, 960}}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

} // namespace

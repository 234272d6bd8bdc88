// Scripted sessions of the climate and winter pre-heat tabs against a freshly started
// evremote-sim (on a free port, reached through the dispatcher's test seam), in this process and
// on the system clock: log in with the demo account (the login script), then, in a stand-in tab
// container, switch the air conditioning on and off on the demo vehicle (reachable over its data
// link) and book a pre-heating for a time picked on the date picker's wheels and cancel it,
// checking each command's effect through the vehicle's next report. Screenshots of both screens,
// the low-charge warning, the confirmation popup and the date picker are written per screen mode
// under the build folder.

#include "tests/support/ScriptedServer.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/AppNames.h"
#include "app/KJClimateViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJSettingsViewController.h"
#include "phone/ScriptRunner.h"

#include "kit/components/Banner.h"
#include "kit/components/DatePicker.h"
#include "kit/components/GifView.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// A stand-in of the tab container: the bar, a strip of the six tab buttons (tags 100 to 105,
// named homeTab ... preheatTab) and the content area below, which shows the dashboard, the
// climate tab or the pre-heat tab as the container does, setting the tab screen's fields from
// the stored report values. The dashboard is made at load and asked for the stored vehicle on
// every press of homeTab; the other tabs do nothing.
class TabHost : public kit::ViewController {
public:
    static constexpr int kBarBottom = 64;
    static constexpr int kTabStripHeight = 49;

    void viewDidLoad() override {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, kit::Animated::No);
        setTitle(KJUTilePrject::receiveValueForKey(KJPreferenceKey::mobileAutoId).description());
        m_content = new QWidget(view());
        const int top = kBarBottom + kTabStripHeight;
        m_content->setGeometry(0, top, view()->width(), view()->height() - top);
        auto* strip = new QWidget(view());
        strip->setGeometry(0, kBarBottom, view()->width(), kTabStripHeight);
        strip->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
        const char* names[] = {"home", "charge", "climate", "report", "findcar", "preheat"};
        const int slot = view()->width() / 6;
        for (int i = 0; i < 6; ++i) {
            auto* tab = new kit::Button(strip);
            tab->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Tab"));
            tab->setTag(100 + i);
            tab->setNormalImageName(QStringLiteral("tab_%1.png").arg(QLatin1String(names[i])));
            tab->setSelectedImageName(
                QStringLiteral("tab_%1_sel.png").arg(QLatin1String(names[i])));
            tab->setGeometry(i * slot, 0, slot, kTabStripHeight);
            QObject::connect(tab, &kit::Button::touchUpInside, tab,
                             weakCallback(&TabHost::btnClick, tab));
        }
        m_home = make<KJHomeViewController>(SceneId::KJHomeViewController);
        btnClick(kit::viewWithTag<kit::Button>(strip, 100));
    }

    void btnClick(kit::Button* sender) {
        for (QWidget* child : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            kit::removeFromSuperview(child);
        for (auto* tab : sender->parentWidget()->findChildren<kit::Button*>())
            tab->setSelected(tab == sender);
        const auto stored = [](QLatin1String key) {
            return KJUTilePrject::receiveValueForKey(key).description();
        };
        if (sender->tag() == 100) {
            show(m_home->view());
            kit::NotificationCenter::defaultCenter().post(
                NotificationName::RefreshDate,
                KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID).description());
        } else if (sender->tag() == 102) {
            if (!m_climate)
                m_climate = make<KJClimateViewController>(SceneId::KJClimateViewController);
            show(m_climate->view());
            m_climate->view2()->hide();
            m_climate->view1()->show();
            const bool on = stored(KJPreferenceKey::airControllerStatus) == u"1";
            m_climate->img()->setVisible(!on);
            m_climate->imageView()->setVisible(on);
            m_climate->btn()->setTitle(on ? QStringLiteral("关闭空调")
                                          : QStringLiteral("打开空调"));
            m_climate->setClimatestatus(on ? QStringLiteral("2") : QStringLiteral("1"));
        } else if (sender->tag() == 105) {
            if (!m_settings)
                m_settings = make<KJSettingsViewController>(SceneId::KJSettingsViewController);
            show(m_settings->view());
            const bool off = stored(KJPreferenceKey::hotMrgModeState) == u"0";
            m_settings->view2()->setVisible(!off);
            m_settings->view3()->hide();
            m_settings->view1()->setVisible(off);
            m_settings->setChagestatus(off ? QStringLiteral("1") : QStringLiteral("0"));
            m_settings->setMainCheck(QStringLiteral("1"));
        }
    }

    std::shared_ptr<KJClimateViewController> climate() const { return m_climate; }
    std::shared_ptr<KJSettingsViewController> settings() const { return m_settings; }

private:
    template <class T> static std::shared_ptr<T> make(QLatin1String scene) {
        return std::dynamic_pointer_cast<T>(
            kit::Storyboard::main().instantiateViewController(QString(scene)));
    }
    void show(QWidget* tabView) {
        tabView->setParent(m_content);
        tabView->setGeometry(m_content->rect());
        tabView->show();
    }

    QWidget* m_content = nullptr;
    std::shared_ptr<KJHomeViewController> m_home;
    std::shared_ptr<KJClimateViewController> m_climate;
    std::shared_ptr<KJSettingsViewController> m_settings;
};

class Placeholder : public kit::ViewController {};

struct Mode {
    QSize pixels;
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

class ClimateEndToEndTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }

    void TearDown() override {
        kit::AlertView::dismissAll();
        kit::Banner::dismissAll();
        kit::Window::resetMain();
        kit::Application::shared().reset();
        kit::Storyboard::main().clear();
        setVKServiceBaseURLForTesting({});
    }

    // Runs script on the window; the failed step's message otherwise.
    static std::optional<QString> run(const QString& script, const QString& name) {
        QString error;
        auto steps = ScriptRunner::parse(script, name, &error);
        if (!steps)
            return error;
        ScriptRunner runner(kit::Window::main(), std::move(*steps), name);
        std::optional<std::pair<int, QString>> result;
        runner.start([&](int status, const QString& message) { result.emplace(status, message); });
        if (!testing_support::pumpUntil([&] { return result.has_value(); }, 120s))
            return QStringLiteral("%1 did not finish").arg(name);
        if (result->first != 0)
            return result->second;
        return std::nullopt;
    }

    // Taps homeTab, so the dashboard asks for the latest report, and waits until the stored key
    // reads value.
    static bool reportShows(QLatin1String key, const char* value) {
        if (auto failure = run(QStringLiteral("tap homeTab\n"), QStringLiteral("refresh")))
            return false;
        return testing_support::pumpUntil(
            [&] {
                return KJUTilePrject::receiveValueForKey(key).description() == QLatin1String(value);
            },
            20s);
    }

    // Drags a wheel of the picker by rows rows (positive turns to later values) the way a finger
    // does, and waits until it rests.
    static void dragWheel(QWidget* wheel, int rows) {
        const QPointF start(wheel->width() / 2.0, wheel->height() / 2.0);
        const auto send = [wheel](QEvent::Type type, QPointF at) {
            QMouseEvent event(type, at, wheel->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(wheel, &event);
        };
        const double dy = -rows * kit::DatePicker::kRowHeight;
        send(QEvent::MouseButtonPress, start);
        for (int i = 1; i <= 12; ++i) {
            testing_support::pumpFor(25ms);
            send(QEvent::MouseMove, start + QPointF(0, dy * i / 12));
        }
        testing_support::pumpFor(200ms); // held still: no fling
        send(QEvent::MouseMove, start + QPointF(0, dy));
        send(QEvent::MouseButtonRelease, start + QPointF(0, dy));
        testing_support::pumpFor(1200ms);
    }
};

TEST_P(ClimateEndToEndTest, AirConditioningAndPreHeating) {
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
    const QString output = QStringLiteral(EVREMOTE_SCREENSHOT_DIR "/climate-%1x%2")
                               .arg(mode.pixels.width())
                               .arg(mode.pixels.height());
    QDir(output).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(output));
    QDir::setCurrent(output);

    kit::Storyboard::main().clear();
    auto delegate = makeApplicationDelegate();
    for (const char* identifier : {"KJMainViewController", "KJMainViewController4"})
        if (!kit::Storyboard::main().hasScene(QString::fromLatin1(identifier)))
            kit::Storyboard::main().registerScene(QString::fromLatin1(identifier),
                                                  [] { return std::make_shared<Placeholder>(); });
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().finishLaunching();
    auto root = std::dynamic_pointer_cast<kit::NavigationController>(
        kit::Storyboard::main().instantiateInitialViewController());
    ASSERT_TRUE(root);
    kit::Window::main().setRootViewController(root);
    kit::Window::main().show();

    QFile login(QStringLiteral(EVREMOTE_LOGIN_SCRIPT));
    ASSERT_TRUE(login.open(QIODevice::ReadOnly));
    auto failure = run(QString::fromUtf8(login.readAll()), login.fileName());
    ASSERT_FALSE(failure) << failure->toStdString();
    ASSERT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID).description(), "2001");

    auto host = std::make_shared<TabHost>();
    root->pushViewController(host, kit::Animated::No);
    ASSERT_TRUE(reportShows(KJPreferenceKey::airControllerStatus, "0"));

    // The air conditioning on: the popup, the command, the accepted answer, and the vehicle's
    // next report says it runs.
    failure = run(QStringLiteral(R"(
tap climateTab
expect 打开空调
screenshot climate.png
tap btn
expect 请选择启动空调温度
wait 0.5
screenshot climate-popup.png
row 1
expect 数据上报成功！
wait 0.5
screenshot climate-on.png
alert 确定
expect 空调指令已发送
wait 0.5
screenshot climate-sent.png
)"),
                  QStringLiteral("climate on"));
    ASSERT_FALSE(failure) << failure->toStdString();
    ASSERT_TRUE(reportShows(KJPreferenceKey::airControllerStatus, "1"));

    // The tab shows it running; the button switches it off at once.
    failure = run(QStringLiteral(R"(
tap climateTab
expect 关闭空调
wait 0.3
screenshot climate-running.png
tap btn
expect 空调已经关闭！
alert 确定
tap backButton
expect 打开空调
)"),
                  QStringLiteral("climate off"));
    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_EQ(host->climate()->climatestatus(), QStringLiteral("1"));
    EXPECT_FALSE(host->climate()->img()->isHidden());
    ASSERT_TRUE(reportShows(KJPreferenceKey::airControllerStatus, "0"));

    // The low-charge warning over the popup (a state of charge of 12 %), then "取消操作".
    kit::Preferences::standard().setObject(QStringLiteral("24"), KJPreferenceKey::soc);
    failure = run(QStringLiteral(R"(
tap climateTab
tap btn
expect 车辆SOC低于15%建议您不要打开空调
wait 0.4
screenshot climate-warning.png
row 0
wait 0.5
)"),
                  QStringLiteral("climate warning"));
    ASSERT_FALSE(failure) << failure->toStdString();

    // Pre-heating: the date picker, a time picked on the hour wheel, the booking at the high
    // level, then the vehicle's report shows it booked.
    failure = run(QStringLiteral(R"(
tap preheatTab
expect 预热时间
screenshot preheat.png
tap year
expect 设置时间
wait 0.3
screenshot preheat-date-picker.png
tap datePickerCancel
tap time
expect 设置时间
wait 0.3
)"),
                  QStringLiteral("pre-heat picker"));
    ASSERT_FALSE(failure) << failure->toStdString();
    auto picker =
        std::dynamic_pointer_cast<kit::DatePicker>(host->settings()->presentedViewController());
    ASSERT_TRUE(picker);
    QWidget* hours = nullptr;
    for (QWidget* w : kit::Window::main().findChildren<QWidget*>(QStringLiteral("hourWheel")))
        hours = w;
    ASSERT_TRUE(hours);
    const int openedHour = picker->value(kit::DatePicker::Wheel::Hour);
    const int rows = openedHour <= 20 ? 3 : -3;
    dragWheel(hours, rows);
    const int pickedHour = picker->value(kit::DatePicker::Wheel::Hour);
    EXPECT_EQ(pickedHour, openedHour + rows);
    const int pickedMinute = picker->value(kit::DatePicker::Wheel::Minute);
    kit::Window::main().writeSnapshot(QStringLiteral("preheat-time-picker.png"),
                                      kit::Screen::scale());

    failure = run(QStringLiteral(R"(
tap datePickerConfirm
tap hightStall
expect 您确定要开始冬季预热预约吗？
wait 0.5
screenshot preheat-popup.png
row 1
expect 热管理高档预约开启！
wait 0.5
screenshot preheat-booked.png
alert 确定
)"),
                  QStringLiteral("pre-heat booking"));
    ASSERT_FALSE(failure) << failure->toStdString();
    auto settings = host->settings();
    EXPECT_EQ(settings->time()->title(),
              QStringLiteral("%1:%2").arg(pickedHour).arg(pickedMinute, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(settings->stringInthour(), QString::number(pickedHour));
    EXPECT_EQ(settings->isLabelStart()->text(), QStringLiteral("冬季预热预约已经开始"));
    ASSERT_TRUE(reportShows(KJPreferenceKey::hotMrgModeState, "1"));

    // The tab now shows the running booking; cancel it.
    failure = run(QStringLiteral(R"(
tap preheatTab
expect 冬季预热预约中
screenshot preheat-running.png
tap cancelButton
expect 冬季预热预约已经结束
expect 热管理已经关闭！
wait 0.3
screenshot preheat-cancelled.png
alert 确定
)"),
                  QStringLiteral("pre-heat cancel"));
    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_TRUE(settings->view3()->isVisibleTo(settings->view()));
    ASSERT_TRUE(reportShows(KJPreferenceKey::hotMrgModeState, "0"));

    for (const char* file :
         {"climate.png", "climate-popup.png", "climate-running.png", "climate-warning.png",
          "preheat.png", "preheat-date-picker.png", "preheat-time-picker.png", "preheat-popup.png",
          "preheat-running.png", "preheat-cancelled.png"})
        EXPECT_TRUE(QFile::exists(output + QLatin1Char('/') + QLatin1String(file))) << file;
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, ClimateEndToEndTest,
                         ::testing::Values(Mode{{640, 1136}}, Mode{{640, 960}}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

} // namespace

// The fault matrix: the whole application in this process against a freshly started evremote-sim
// (on a free port, through the dispatcher's test seam), on the system clock. For each request a
// screen makes (rows, one test each) and each fault the simulator plays once on it (columns), a
// finger runs the screen's action through the phone's script steps; the cell records the alerts
// it brought, checks that no overlay or popup stays up, clears the fault and runs the action
// again, which must then work. The row's table of results is printed; every cell is asserted
// against what the screen does with a failed call (the alert "提示", and the screen's own alert
// where it has one), an answer that is not JSON (nothing, or the screen's own fallback) and a
// slow, trickled or redirected answer (the normal result). Every request goes out on a new
// connection (see setFreshConnectionsForTesting): a dropped connection fails the call, once or
// every time. On a kept connection the engine would send the call once more on a new one, and a
// drop once would end as the normal result; whether a kept connection is still open when the
// call goes out is the simulator's idle timer's to decide, so the matrix does not depend on it.
//
// The container's blocking loading pause is skipped (see UnpausedClock): the matrix logs in
// dozens of times.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/AppFixture.h"
#include "tests/support/SimProcess.h"

#include "app/KJHomeViewController.h"
#include "app/KJMainViewController.h"
#include "app/KJUpdatePasswordViewController.h"
#include "app/demo/KJDemoViewController.h"

#include "kit/components/ModalPopup.h"
#include "kit/components/ProgressHud.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/Timer.h"
#include "kit/net/HttpEngine.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

using namespace std::chrono_literals;

// The system clock without its blocking wait: everything else (timers, animations, "now") runs
// in real time.
class UnpausedClock final : public kit::Clock {
public:
    QDateTime now() const override { return m_system.now(); }
    QTimeZone timeZone() const override { return m_system.timeZone(); }
    double monotonic() const override { return m_system.monotonic(); }
    TaskId schedule(double delaySeconds, std::function<void()> task) override {
        return m_system.schedule(delaySeconds, std::move(task));
    }
    void cancel(TaskId id) override { m_system.cancel(id); }
    void sleep(double) override {}

private:
    kit::SystemClock m_system;
};

// Runs script steps on the main window; the failure, or an empty text when every step passed.
QString runSteps(const QString& script) {
    const auto [status, message] =
        testing_support::runEndToEndSteps(script, QStringLiteral("fault matrix"));
    return status == 0 ? QString() : message;
}

// What covers the screen and should not stay: a showing overlay or the popup.
QString coveringOverlay() {
    for (auto* hud : kit::Window::main().findChildren<kit::ProgressHud*>())
        if (hud->isShowing())
            return QStringLiteral("overlay \"") + hud->labelText() + QStringLiteral("\" stays");
    if (kit::ModalPopup::shared().isShowing())
        return QStringLiteral("popup stays");
    return {};
}

// Whether the message composer is up (a fallback to a text message).
bool composerShown() {
    for (auto* view : kit::Window::main().findChildren<QWidget*>(QStringLiteral("MessageComposer")))
        if (view->isVisible())
            return true;
    return false;
}

// Presses the first button of every shown alert, as a finger does.
QString dismissAlerts() {
    for (int i = 0; i < 5; ++i) {
        auto alert = kit::AlertView::visibleAlert();
        if (!alert)
            return {};
        const QString failure = runSteps(QStringLiteral("alert ") + alert->buttons().value(0));
        if (!failure.isEmpty())
            return failure;
    }
    return QStringLiteral("alerts keep coming");
}

// What a fault makes of the call: which of a row's alerts its cell expects.
enum class Outcome {
    Success,  // answered as without a fault
    NotJson,  // answered with a body that is not JSON
    Redirect, // answered after a redirection to the same address
    Failure,  // the dispatcher ends the call in requestFaile
};

struct Column {
    const char* name;
    const char* fault; // the fault's JSON without its path; played once, or until cleared
    Outcome outcome;
};

const Column kColumns[] = {
    {"500", R"("kind": "status", "status": 500, "count": 1)", Outcome::Failure},
    {"404", R"("kind": "status", "status": 404, "count": 1)", Outcome::Failure},
    {"304", R"("kind": "status", "status": 304, "count": 1)", Outcome::Failure},
    {"600", R"("kind": "status", "status": 600, "count": 1)", Outcome::Failure},
    {"notJson", R"("kind": "notJson", "body": "<html>busy</html>", "count": 1)", Outcome::NotJson},
    // On a new connection: nothing is sent again (see the top of the file).
    {"drop once", R"("kind": "drop", "count": 1)", Outcome::Failure},
    {"drop", R"("kind": "drop")", Outcome::Failure},
    {"302 self", R"("kind": "redirect", "status": 302, "count": 1)", Outcome::Redirect},
    {"slow 1.5s", R"("kind": "delay", "delayMs": 1500, "count": 1)", Outcome::Success},
    // The answer 16 bytes at a time, 20 ms apart.
    {"trickle", R"("kind": "trickle", "delayMs": 20, "count": 1)", Outcome::Success},
};

const QStringList kFailedCall = {QStringLiteral("提示: *")};

// A request of a screen, the action that sends it and how its normal end shows.
struct Row {
    const char* id; // the test's name
    const char* name;
    const char* path;
    std::function<QString()> prepare;     // brings the screen to where the action starts
    QString action;                       // script steps
    std::function<bool()> done;           // the action ended as it does without a fault
    QStringList successAlerts;            // the alerts of that normal end
    QStringList notJsonAlerts;            // the alerts of an answer that is not JSON
    QStringList redirectAlerts;           // the alerts of a redirection to the same address
    QStringList failAlerts = kFailedCall; // the alerts of a failed call
    // Brings the screen back from where an action left it (a screen or popup that stays up by
    // design), after the alerts are dismissed and before the check for what covers the screen.
    std::function<QString()> leave = [] { return QString(); };

    const QStringList& alertsFor(Outcome outcome) const {
        switch (outcome) {
        case Outcome::NotJson:
            return notJsonAlerts;
        case Outcome::Redirect:
            return redirectAlerts;
        case Outcome::Failure:
            return failAlerts;
        case Outcome::Success:
            break;
        }
        return successAlerts;
    }
};

class FaultMatrixEndToEndTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }

    void SetUp() override {
        m_screens.emplace();
        kit::Clock::setCurrent(std::make_shared<UnpausedClock>());
        kit::HttpEngine::shared().setFreshConnectionsForTesting(true);
        kit::Screen::setCurrentMode(QSize(640, 1136));
        ASSERT_NO_FATAL_FAILURE(testing_support::startSession(m_sim, m_data, m_root, m_delegate));
        kit::AlertView::setShowObserver([this](const kit::AlertView& alert) {
            m_alerts << alert.title() + QStringLiteral(": ") + alert.message();
        });

        const QString failure = runSteps(QStringLiteral("expect 电动汽车远程控制\n"
                                                        "tap loginButton\n"
                                                        "expect 记住密码\n"
                                                        "type nameField demo\n"
                                                        "type passwordField demo1234\n"
                                                        "type phoneTxt 13800138000\n"));
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    void TearDown() override {
        testing_support::endSession(m_root, m_delegate);
        m_sim.reset();
        kit::HttpEngine::shared().setFreshConnectionsForTesting(false);
        EXPECT_TRUE(m_screens->allEnded());
    }

    std::shared_ptr<KJMainViewController> container() const {
        return std::dynamic_pointer_cast<KJMainViewController>(m_root->topViewController());
    }

    // The container on top with its dashboard made: a login went through and the list answered.
    bool inContainerWithDashboard() const {
        auto main = container();
        return main && main->homeVC();
    }

    // Back on the login screen, its fields as typed.
    QString toLogin() {
        if (container()) {
            m_root->popViewController(kit::Animated::No);
        }
        return runSteps(QStringLiteral("expect 记住密码"));
    }

    // In the container with its dashboard and the given tab shown.
    QString toTab(const char* tab) {
        if (!inContainerWithDashboard()) {
            if (QString failure = toLogin(); !failure.isEmpty())
                return failure;
            if (QString failure = runSteps(QStringLiteral("tap loginButton")); !failure.isEmpty())
                return failure;
            if (!testing_support::pumpUntil([&] { return inContainerWithDashboard(); }, 15s))
                return QStringLiteral("no dashboard after the login");
            if (QString failure = dismissAlerts(); !failure.isEmpty())
                return failure;
        }
        return runSteps(QStringLiteral("tap homeTab\ntap ") + QLatin1String(tab));
    }

    // A command left on in the service (a charge, the air conditioning, a booking) stays on:
    // starts from the first state, logged in afresh (the reset ends the sessions), once the
    // dashboard's report has stored key as "0" (the command tabs follow it), on the given tab
    // showing expected.
    QString freshSession(QLatin1String key, const char* tab, const QString& expected) {
        m_sim->reset();
        if (QString failure = toLogin(); !failure.isEmpty())
            return failure;
        if (QString failure = toTab("homeTab"); !failure.isEmpty())
            return failure;
        if (!testing_support::pumpUntil(
                [key] { return KJUTilePrject::receiveValueForKey(key).description() == u"0"; }, 5s))
            return QStringLiteral("the report did not store ") + key;
        return runSteps(QStringLiteral("tap ") + QLatin1String(tab) + QStringLiteral("\nexpect ") +
                        expected);
    }

    // The dashboard's next report, asked for from the home tab, has stored key as value.
    QString reportShows(QLatin1String key, const char* value) {
        if (QString failure = runSteps(QStringLiteral("tap homeTab")); !failure.isEmpty())
            return failure;
        if (!testing_support::pumpUntil(
                [&] {
                    return KJUTilePrject::receiveValueForKey(key).description() ==
                           QLatin1String(value);
                },
                10s))
            return QStringLiteral("the report did not store ") + key + QStringLiteral(" as ") +
                   QLatin1String(value);
        return {};
    }

    // A command switched on (steps, through its alert) in a fresh session, and the tab showing
    // expected once the next report has stored key as "1".
    QString switchedOn(QLatin1String key, const char* tab, const QString& first,
                       const QString& steps, const QString& expected) {
        if (QString failure = freshSession(key, tab, first); !failure.isEmpty())
            return failure;
        if (QString failure = runSteps(steps); !failure.isEmpty())
            return failure;
        if (QString failure = reportShows(key, "1"); !failure.isEmpty())
            return failure;
        return runSteps(QStringLiteral("tap ") + QLatin1String(tab) + QStringLiteral("\nexpect ") +
                        expected);
    }

    // The password change screen over the about box, its fields filled to change the password
    // to what it is, so that every try works the same. The change compares the old password
    // with the remembered one: the login remembers it.
    QString toPasswordChange() {
        const bool remembered = kit::Preferences::standard().boolValue(KJPreferenceKey::isSelected);
        if (!remembered || !inContainerWithDashboard()) {
            if (QString failure = toLogin(); !failure.isEmpty())
                return failure;
            if (!remembered)
                if (QString failure = runSteps(QStringLiteral("tap remeberBtn"));
                    !failure.isEmpty())
                    return failure;
        }
        if (QString failure = toTab("homeTab"); !failure.isEmpty())
            return failure;
        return runSteps(QStringLiteral("tap aboutButton\n"
                                       "expect 版本号\n"
                                       "tap changePasswordButton\n"
                                       "expect 确认修改\n"
                                       "wait 0.5\n"
                                       "type oldPassword demo1234\n"
                                       "type nPassword demo1234\n"
                                       "type againPassword demo1234"));
    }

    // Back from the password change (which stays up when the change did not go through) and the
    // about box under it.
    QString leavePasswordChange() {
        const auto root = kit::ModalPopup::shared().rootViewController();
        if (root && std::dynamic_pointer_cast<KJUpdatePasswordViewController>(
                        root->presentedViewController()))
            if (QString failure =
                    runSteps(QStringLiteral("tap cancelButton\nwait 1\nexpect 版本号"));
                !failure.isEmpty())
                return failure;
        kit::ModalPopup::shared().hide(kit::Animated::No);
        return {};
    }

    // The demonstration's pre-heat tab, opened from the start screen without a login.
    QString toDemonstrationPreheat() {
        if (!std::dynamic_pointer_cast<KJDemoViewController>(m_root->topViewController())) {
            m_root->popToRootViewController(kit::Animated::No);
            if (QString failure = runSteps(QStringLiteral("tap 演示体验\nwait 1"));
                !failure.isEmpty())
                return failure;
        }
        return runSteps(QStringLiteral("tap tab105\nexpect 立即预热"));
    }

    // One cell: the text of its result, "ok: …" when it ended as expected.
    QString runCell(const Row& row, const Column& column) {
        if (QString failure = row.prepare(); !failure.isEmpty())
            return QStringLiteral("prepare: ") + failure;
        // The fault is for the action's request only, not for one the preparation still waits
        // for (the dashboard's report, say).
        if (!testing_support::pumpUntil(testing_support::engineIdle, 10s))
            return QStringLiteral("prepare: a request is still running");
        const auto added =
            m_sim->addFault(std::string(R"({"path": ")") + row.path + "\", " + column.fault + "}");
        if (added.status != 200)
            return QStringLiteral("fault refused: ") + QString::fromStdString(added.body);
        m_alerts.clear();
        if (QString failure = runSteps(row.action); !failure.isEmpty()) {
            m_sim->clearFaults();
            return QStringLiteral("action: ") + failure;
        }
        // The end: an alert, or the normal result (a slow answer takes its time); then every
        // answer handled and as many alerts shown as the cell expects.
        const QStringList expected = row.alertsFor(column.outcome);
        testing_support::pumpUntil(
            [&] { return kit::AlertView::visibleAlert() != nullptr || row.done(); }, 8s);
        testing_support::pumpUntil(
            [&] { return testing_support::engineIdle() && m_alerts.size() >= expected.size(); },
            8s);
        const QStringList alerts = m_alerts;
        QString dismissed = dismissAlerts();
        // A fallback to a text message: the composer is cancelled as a finger would.
        const bool composer = composerShown();
        if (composer) {
            if (QString failure = runSteps(QStringLiteral("tap messageCancel")); !failure.isEmpty())
                dismissed += failure;
            testing_support::pumpUntil([] { return !composerShown(); }, 8s);
            dismissed += dismissAlerts();
        }
        if (QString failure = row.leave(); !failure.isEmpty())
            dismissed += QStringLiteral("leave: ") + failure;
        testing_support::pumpUntil([] { return coveringOverlay().isEmpty(); }, 8s);
        const QString overlay = coveringOverlay();
        m_sim->clearFaults();

        QStringList problems;
        bool alertsMatch = alerts.size() == expected.size();
        for (qsizetype i = 0; alertsMatch && i < alerts.size(); ++i)
            alertsMatch = expected[i].endsWith(QLatin1Char('*'))
                              ? alerts[i].startsWith(expected[i].chopped(1))
                              : alerts[i] == expected[i];
        if (!alertsMatch)
            problems << QStringLiteral("alerts [%1], expected [%2]")
                            .arg(alerts.join(QStringLiteral(" | ")),
                                 expected.join(QStringLiteral(" | ")));
        if (!dismissed.isEmpty())
            problems << QStringLiteral("dismiss: ") + dismissed;
        if (!overlay.isEmpty())
            problems << overlay;

        // The second try, once the fault is gone, tapped as a finger taps.
        if (QString failure = row.prepare(); !failure.isEmpty())
            problems << QStringLiteral("second prepare: ") + failure;
        else if (QString failure = runSteps(row.action); !failure.isEmpty())
            problems << QStringLiteral("second try: ") + failure;
        else if (!testing_support::pumpUntil([&] { return row.done(); }, 8s))
            problems << QStringLiteral("second try did not work");
        testing_support::pumpUntil(testing_support::engineIdle, 8s);
        if (QString failure = dismissAlerts(); !failure.isEmpty())
            problems << QStringLiteral("second dismiss: ") + failure;
        if (QString failure = row.leave(); !failure.isEmpty())
            problems << QStringLiteral("second leave: ") + failure;
        testing_support::pumpUntil([] { return coveringOverlay().isEmpty(); }, 8s);
        if (QString overlay2 = coveringOverlay(); !overlay2.isEmpty())
            problems << QStringLiteral("after the second try: ") + overlay2;

        if (!problems.isEmpty())
            return QStringLiteral("FAIL: ") + problems.join(QStringLiteral("; "));
        const QString composed = composer ? QStringLiteral(", composer") : QString();
        return alerts.isEmpty()
                   ? QStringLiteral("ok: nothing") + composed
                   : QStringLiteral("ok: alert ") + alerts.join(QStringLiteral(" | ")) + composed;
    }

    bool alertShown(const QString& text) const {
        auto alert = kit::AlertView::visibleAlert();
        return alert && alert->message() == text;
    }

    // The rows: each request, where its screen starts and how its action ends.
    std::vector<Row> rows() {
        const auto login = [this] { return toLogin(); };
        const QString loginAction = QStringLiteral("tap loginButton");
        const auto loggedIn = [this] { return inContainerWithDashboard(); };
        const QString noReport = QStringLiteral("none");
        const auto shows = [this](const char* text) {
            return [this, text] { return alertShown(QString::fromUtf8(text)); };
        };

        return {
            {"login",
             "login",
             "login.do",
             login,
             loginAction,
             loggedIn,
             {},
             {"温馨提示: 用户名密码错误"},
             {}},
            {"vehicleLookup",
             "vehicle lookup",
             "queryAutoSummaryById.do",
             login,
             loginAction,
             loggedIn,
             {},
             {},
             {}},
            {"vehicleList",
             "vehicle list",
             "queryAutoSummariesLikeLicense.do",
             login,
             loginAction,
             loggedIn,
             {},
             {},
             {}},
            {"latestReport",
             "latest report",
             "queryLatestSummaryReportByAutoId.do",
             [this, noReport] {
                 // A mark the report's answer replaces (or removes).
                 KJUTilePrject::saveDataToUserDefaulter(noReport, KJPreferenceKey::lat);
                 return toTab("homeTab");
             },
             QStringLiteral("tap updateBtn"),
             [noReport] {
                 return KJUTilePrject::receiveValueForKey(KJPreferenceKey::lat) != noReport;
             },
             {},
             {},
             {}},
            {"statusReport",
             "status report",
             "smsctrl/v1/query/",
             [this] { return toTab("reportTab"); },
             QStringLiteral("tap reportButton"),
             shows("数据上报成功！"),
             {"温馨提示: 数据上报成功！"},
             {},
             {"温馨提示: 数据上报成功！"}},
            {"chargingStart",
             "charging start",
             "smsctrl/v1/chg/",
             [this] {
                 return freshSession(KJPreferenceKey::chargingStep, "chargeTab",
                                     QStringLiteral("您是否需要开始充电"));
             },
             QStringLiteral("tap 确定\nexpect 请选择充电延迟时间\nrow 1"),
             shows("充电已经开始！"),
             {"温馨提示: 充电已经开始！"},
             {},
             {"温馨提示: 充电已经开始！"}},
            {"climateOn",
             "air conditioning on",
             "smsctrl/v1/ac/",
             [this] {
                 return freshSession(KJPreferenceKey::airControllerStatus, "climateTab",
                                     QStringLiteral("打开空调"));
             },
             QStringLiteral("tap btn\nexpect 请选择启动空调温度\nrow 1"),
             shows("数据上报成功！"),
             {"温馨提示: 数据上报成功！"},
             // An answer that is not a success is taken as refused: the screen's own alert.
             {"温馨提示: 数据上报失败！"},
             {"温馨提示: 数据上报成功！"}},
            // The high level: its failed call has an alert of its own.
            {"preheatBooking",
             "pre-heat booking",
             "smsctrl/v1/bookheatmgr/",
             [this] {
                 return freshSession(KJPreferenceKey::hotMrgModeState, "preheatTab",
                                     QStringLiteral("预热时间"));
             },
             QStringLiteral("tap hightStall\nexpect 您确定要开始冬季预热预约吗？\nrow 1"),
             shows("热管理高档预约开启！"),
             {"温馨提示: 热管理高档预约开启！"},
             {},
             {"温馨提示: 热管理高档预约开启！"},
             {"温馨提示: 无法进行远程控制！", "提示: *"}},
            // The air conditioning switched off: a refused answer goes to the text message at
            // once (the composer, cancelled), a failed call shows only the dispatcher's alert.
            {"climateOff",
             "air conditioning off",
             "smsctrl/v1/stpac/",
             [this] {
                 return switchedOn(KJPreferenceKey::airControllerStatus, "climateTab",
                                   QStringLiteral("打开空调"),
                                   QStringLiteral("tap btn\nexpect 请选择启动空调温度\nrow 1\n"
                                                  "expect 数据上报成功！\nalert 确定"),
                                   QStringLiteral("关闭空调"));
             },
             QStringLiteral("tap btn"),
             shows("空调已经关闭！"),
             {"温馨提示: 空调已经关闭！"},
             {},
             {"温馨提示: 空调已经关闭！"}},
            {"preheatCancel",
             "pre-heat cancel",
             "smsctrl/v1/cancelheatmgr/",
             [this] {
                 return switchedOn(
                     KJPreferenceKey::hotMrgModeState, "preheatTab", QStringLiteral("预热时间"),
                     QStringLiteral("tap hightStall\nexpect 您确定要开始冬季预热预约吗？\n"
                                    "row 1\nexpect 热管理高档预约开启！\nalert 确定"),
                     QStringLiteral("冬季预热预约中"));
             },
             QStringLiteral("tap cancelButton"),
             shows("热管理已经关闭！"),
             {"温馨提示: 热管理已经关闭！"},
             {},
             {"温馨提示: 热管理已经关闭！"}},
            // The change to the same password: its screen stays up unless the change went
            // through.
            {"passwordChange",
             "password change",
             "modifyUserPassword.do",
             [this] { return toPasswordChange(); },
             QStringLiteral("tap commitButton"),
             shows("修改成功！"),
             {"温馨提示: 修改成功！"},
             {},
             {"温馨提示: 修改成功！"},
             kFailedCall,
             [this] { return leavePasswordChange(); }},
            // The demonstration's booking without a login: the service refuses it.
            {"demonstrationPreheat",
             "demonstration pre-heat",
             "smsctrl/v1/bookheatmgr/",
             [this] { return toDemonstrationPreheat(); },
             QStringLiteral("tap preheatButton"),
             shows("执行失败！"),
             {"温馨提示: 执行失败！"},
             // An answer that is not a refusal goes to the text message, which a vehicle of
             // unknown link cannot take.
             {"温馨提示: 车辆当前网络环境差，无法进行远程控制！"},
             {"温馨提示: 执行失败！"}},
        };
    }

    std::optional<testing_support::ScreenCount> m_screens;
    QTemporaryDir m_data;
    std::unique_ptr<testing_support::SimProcess> m_sim;
    std::shared_ptr<kit::ApplicationDelegate> m_delegate;
    std::shared_ptr<kit::NavigationController> m_root;
    QStringList m_alerts;
};

TEST_P(FaultMatrixEndToEndTest, EveryFaultEndsInItsBehaviourAndTheSecondTryWorks) {
    const auto all = rows();
    const auto row = std::find_if(
        all.begin(), all.end(), [](const Row& r) { return r.id == std::string_view(GetParam()); });
    ASSERT_NE(row, all.end()) << GetParam();

    std::vector<QString> results;
    for (const Column& column : kColumns)
        results.push_back(runCell(*row, column));

    std::ostringstream table;
    table << "Fault matrix row (columns: fault played once on the request)\n"
          << row->name << " (" << row->path << ")\n";
    for (std::size_t c = 0; c < std::size(kColumns); ++c)
        table << "  " << std::left << std::setw(10) << kColumns[c].name << " "
              << results[c].toStdString() << '\n';
    std::cout << table.str() << std::flush;

    for (std::size_t c = 0; c < std::size(kColumns); ++c)
        EXPECT_TRUE(results[c].startsWith(QStringLiteral("ok: ")))
            << row->name << " × " << kColumns[c].name << ": " << results[c].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Requests, FaultMatrixEndToEndTest,
                         ::testing::Values("login", "vehicleLookup", "vehicleList", "latestReport",
                                           "statusReport", "chargingStart", "climateOn",
                                           "preheatBooking", "climateOff", "preheatCancel",
                                           "passwordChange", "demonstrationPreheat"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

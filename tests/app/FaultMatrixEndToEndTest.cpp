// The fault matrix: the whole application in this process against a freshly started evremote-sim
// (on a free port, through the dispatcher's test seam), on the system clock. For each request a
// screen makes (rows) and each fault the simulator plays once on it (columns), a finger runs the
// screen's action through the phone's script steps; the cell records the alerts it brought, checks
// that no overlay or popup stays up, clears the fault and runs the action again, which must then
// work. The table of results is printed; every cell is asserted against what the screen does with
// a failed call (the alert "提示"), an answer that is not JSON (nothing, or the screen's own
// fallback) and a slow or redirected answer (the normal result). A connection dropped once is
// sent again by the engine and answered (the normal result); dropped every time, the call fails.
//
// The simulator cannot trickle an answer (it delays, then answers at once), so there is no
// trickle column. The container's blocking loading pause is skipped (see UnpausedClock): the
// matrix logs in dozens of times.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/KJHomeViewController.h"
#include "app/KJMainViewController.h"
#include "phone/ScriptRunner.h"

#include "kit/components/ModalPopup.h"
#include "kit/components/ProgressHud.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>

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

struct Column {
    const char* name;
    const char* fault; // the fault's JSON without its path; played once, or until cleared
    bool fails;        // the dispatcher ends the call in requestFaile
};

const Column kColumns[] = {
    {"500", R"("kind": "status", "status": 500, "count": 1)", true},
    {"404", R"("kind": "status", "status": 404, "count": 1)", true},
    {"304", R"("kind": "status", "status": 304, "count": 1)", true},
    {"600", R"("kind": "status", "status": 600, "count": 1)", true},
    {"notJson", R"("kind": "notJson", "body": "<html>busy</html>", "count": 1)", false},
    // Once: the engine sends the call again on a new connection, which is answered.
    {"drop once", R"("kind": "drop", "count": 1)", false},
    {"drop", R"("kind": "drop")", true},
    {"302 self", R"("kind": "redirect", "status": 302, "count": 1)", false},
    {"slow 1.5s", R"("kind": "delay", "delayMs": 1500, "count": 1)", false},
};

// A request of a screen, the action that sends it and how its normal end shows.
struct Row {
    const char* name;
    const char* path;
    std::function<QString()> prepare; // brings the screen to where the action starts
    QString action;                   // script steps
    std::function<bool()> done;       // the action ended as it does without a fault
    QStringList successAlerts;        // the alerts of that normal end
    QStringList notJsonAlerts;        // the alerts of an answer that is not JSON
    QStringList redirectAlerts;       // the alerts of a redirection to the same address
};

class FaultMatrixEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }

    void SetUp() override {
        kit::Clock::setCurrent(std::make_shared<UnpausedClock>());
        std::string error;
        testing_support::SimProcess::Options simOptions;
        simOptions.binary = EVREMOTE_SIM_BINARY;
        m_sim = testing_support::SimProcess::start(simOptions, &error);
        ASSERT_TRUE(m_sim) << error;
        setVKServiceBaseURLForTesting(QString::fromStdString(m_sim->serviceUrl()));
        kit::Preferences::setDataDirectory(m_data.path());
        kit::Screen::setCurrentMode(QSize(640, 1136));

        kit::Storyboard::main().clear();
        m_delegate = makeApplicationDelegate();
        kit::Application::shared().setDelegate(m_delegate);
        kit::Application::shared().finishLaunching();
        m_root = std::dynamic_pointer_cast<kit::NavigationController>(
            kit::Storyboard::main().instantiateInitialViewController());
        ASSERT_TRUE(m_root);
        kit::Window::main().setRootViewController(m_root);
        kit::Window::main().show();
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
        kit::Application::shared().terminate();
        m_root.reset();
        testing_support::resetAppSeams();
        kit::Preferences::setDataDirectory({});
        m_sim.reset();
        kit::Clock::setCurrent(nullptr);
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
            testing_support::pumpFor(100ms);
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

    // One cell: the text of its result, "ok: …" when it ended as expected.
    QString runCell(const Row& row, const Column& column) {
        if (QString failure = row.prepare(); !failure.isEmpty())
            return QStringLiteral("prepare: ") + failure;
        const auto added =
            m_sim->addFault(std::string(R"({"path": ")") + row.path + "\", " + column.fault + "}");
        if (added.status != 200)
            return QStringLiteral("fault refused: ") + QString::fromStdString(added.body);
        m_alerts.clear();
        if (QString failure = runSteps(row.action); !failure.isEmpty()) {
            m_sim->clearFaults();
            return QStringLiteral("action: ") + failure;
        }
        // The end: an alert, or the normal result (a slow answer takes its time); a short settle
        // lets overlays fade and a second alert come.
        testing_support::pumpUntil(
            [&] { return kit::AlertView::visibleAlert() != nullptr || row.done(); }, 8s);
        testing_support::pumpFor(500ms);
        const QStringList alerts = m_alerts;
        QString dismissed = dismissAlerts();
        // A fallback to a text message: the composer is cancelled as a finger would.
        const bool composer = composerShown();
        if (composer) {
            if (QString failure = runSteps(QStringLiteral("tap messageCancel")); !failure.isEmpty())
                dismissed += failure;
            testing_support::pumpFor(600ms);
            dismissed += dismissAlerts();
        }
        testing_support::pumpFor(400ms);
        const QString overlay = coveringOverlay();
        m_sim->clearFaults();

        QStringList problems;
        QStringList expected =
            column.fails ? QStringList{QStringLiteral("提示: *")}
            : QLatin1String(column.name) == QLatin1String("notJson")  ? row.notJsonAlerts
            : QLatin1String(column.name) == QLatin1String("302 self") ? row.redirectAlerts
                                                                      : row.successAlerts;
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
        if (QString failure = dismissAlerts(); !failure.isEmpty())
            problems << QStringLiteral("second dismiss: ") + failure;
        testing_support::pumpFor(400ms);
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

    QTemporaryDir m_data;
    std::unique_ptr<testing_support::SimProcess> m_sim;
    std::shared_ptr<kit::ApplicationDelegate> m_delegate;
    std::shared_ptr<kit::NavigationController> m_root;
    QStringList m_alerts;
};

TEST_F(FaultMatrixEndToEndTest, EveryFaultEndsInItsBehaviourAndTheSecondTryWorks) {
    const auto login = [this] { return toLogin(); };
    const QString loginAction = QStringLiteral("tap loginButton");
    const auto loggedIn = [this] { return inContainerWithDashboard(); };
    const QString noReport = QStringLiteral("none");

    const std::vector<Row> rows = {
        {"login", "login.do", login, loginAction, loggedIn, {}, {"温馨提示: 用户名密码错误"}, {}},
        {"vehicle lookup", "queryAutoSummaryById.do", login, loginAction, loggedIn, {}, {}, {}},
        {"vehicle list",
         "queryAutoSummariesLikeLicense.do",
         login,
         loginAction,
         loggedIn,
         {},
         {},
         {}},
        {"latest report",
         "queryLatestSummaryReportByAutoId.do",
         [this, noReport] {
             // A mark the report's answer replaces (or removes).
             KJUTilePrject::saveDataToUserDefaulter(noReport, KJPreferenceKey::lat);
             return toTab("homeTab");
         },
         QStringLiteral("tap updateBtn"),
         [noReport] { return KJUTilePrject::receiveValueForKey(KJPreferenceKey::lat) != noReport; },
         {},
         {},
         {}},
        {"status report",
         "smsctrl/v1/query/",
         [this] { return toTab("reportTab"); },
         QStringLiteral("tap reportButton"),
         [this] { return alertShown(QStringLiteral("数据上报成功！")); },
         {"温馨提示: 数据上报成功！"},
         {},
         {"温馨提示: 数据上报成功！"}},
        {"charging start",
         "smsctrl/v1/chg/",
         [this] {
             // A started charge stays on in the service: start from its first state, logged in
             // afresh (the reset ends the sessions).
             m_sim->reset();
             if (QString failure = toLogin(); !failure.isEmpty())
                 return failure;
             // The panel follows the stored charging step, which the dashboard's report sets.
             if (QString failure = toTab("homeTab"); !failure.isEmpty())
                 return failure;
             if (!testing_support::pumpUntil(
                     [] {
                         return KJUTilePrject::receiveValueForKey(KJPreferenceKey::chargingStep)
                                    .description() == u"0";
                     },
                     5s))
                 return QStringLiteral("the report did not store the charging step");
             return runSteps(QStringLiteral("tap chargeTab\nexpect 您是否需要开始充电"));
         },
         QStringLiteral("tap 确定\nexpect 请选择充电延迟时间\nrow 1"),
         [this] { return alertShown(QStringLiteral("充电已经开始！")); },
         {"温馨提示: 充电已经开始！"},
         {},
         {"温馨提示: 充电已经开始！"}},
    };

    std::vector<std::vector<QString>> results;
    for (const Row& row : rows) {
        if (qEnvironmentVariableIsSet("FAULT_ROW") && qgetenv("FAULT_ROW") != row.name)
            continue;
        results.emplace_back();
        for (const Column& column : kColumns)
            results.back().push_back(runCell(row, column));
    }

    std::ostringstream table;
    table << "Fault matrix (rows: request; columns: fault played once on it)\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        table << rows[r].name << " (" << rows[r].path << ")\n";
        for (std::size_t c = 0; c < std::size(kColumns); ++c)
            table << "  " << std::left << std::setw(10) << kColumns[c].name << " "
                  << results[r][c].toStdString() << '\n';
    }
    std::cout << table.str() << std::flush;

    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < std::size(kColumns); ++c)
            EXPECT_TRUE(results[r][c].startsWith(QStringLiteral("ok: ")))
                << rows[r].name << " × " << kColumns[c].name << ": " << results[r][c].toStdString();
}

} // namespace

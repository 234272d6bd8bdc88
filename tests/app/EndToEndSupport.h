#pragma once

// Helpers of the end-to-end sessions in this folder: the phone's scripts run on the main window
// in this process, their files found beside the login session's script (EVREMOTE_LOGIN_SCRIPT,
// an absolute path, so the sessions may change the working folder), and the fixture of a
// session of the whole application against a freshly started evremote-sim at one screen mode.

#include "tests/support/AppFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/KJMainViewController.h"
#include "phone/ScriptRunner.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/Timer.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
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
#include <QFileInfo>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace testing_support {

// tests/app/scripts/<name>.
inline QString endToEndScriptPath(const char* name) {
    return QFileInfo(QStringLiteral(EVREMOTE_LOGIN_SCRIPT))
        .dir()
        .filePath(QString::fromLatin1(name));
}

// Runs the steps of a script's text (name names it in the messages) on the main window with a
// watchdog; the status and the message of its end (0 and an empty text when every step passed).
inline std::pair<int, QString> runEndToEndSteps(const QString& text, const QString& name) {
    using namespace std::chrono_literals;
    QString error;
    auto steps = ScriptRunner::parse(text, name, &error);
    if (!steps)
        return {1, error};
    ScriptRunner runner(kit::Window::main(), std::move(*steps), name);
    std::optional<std::pair<int, QString>> result;
    runner.start([&](int status, const QString& message) { result.emplace(status, message); });
    if (!pumpUntil([&] { return result.has_value(); }, 120s))
        return {1, name + QStringLiteral(": the script did not end")};
    return *result;
}

// Runs the script tests/app/scripts/<name> as runEndToEndSteps() does.
inline std::pair<int, QString> runEndToEndScript(const char* name) {
    QFile file(endToEndScriptPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {1, QStringLiteral("cannot read ") + file.fileName()};
    return runEndToEndSteps(QString::fromUtf8(file.readAll()), file.fileName());
}

// Launches the application as the phone does: a fresh storyboard, the delegate (kept in delegate)
// told it has launched, and the storyboard's initial screen on the shown main window. That screen,
// or nothing when it is not a navigation controller.
inline std::shared_ptr<kit::NavigationController>
launchApplication(std::shared_ptr<kit::ApplicationDelegate>& delegate) {
    kit::Storyboard::main().clear();
    delegate = makeApplicationDelegate();
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().finishLaunching();
    auto root = std::dynamic_pointer_cast<kit::NavigationController>(
        kit::Storyboard::main().instantiateInitialViewController());
    if (root) {
        kit::Window::main().setRootViewController(root);
        kit::Window::main().show();
    }
    return root;
}

// Starts a session of the whole application: evremote-sim on a free port with the dispatcher
// pointed at it, the preferences in the folder data, and the application launched as the phone
// launches it (launchApplication). A fatal failure when something of it fails: call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void startSession(std::unique_ptr<SimProcess>& sim, const QTemporaryDir& data,
                         std::shared_ptr<kit::NavigationController>& root,
                         std::shared_ptr<kit::ApplicationDelegate>& delegate) {
    std::string error;
    SimProcess::Options options;
    options.binary = EVREMOTE_SIM_BINARY;
    sim = SimProcess::start(options, &error);
    ASSERT_TRUE(sim) << error;
    setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));
    ASSERT_TRUE(data.isValid());
    kit::Preferences::setDataDirectory(data.path());
    root = launchApplication(delegate);
    ASSERT_TRUE(root);
}

// Ends a session of the whole application on the system clock: its requests end while
// evremote-sim still answers, so that no answer (nor its alert) reaches the next test; the
// session's run loop ends with it, its timers (a find-car screen's refresh, a reply poll) and the
// screens they hold with it; the application ends, every setting goes back, and the animations
// of views that went with the window end on the clock's next frame. The caller ends evremote-sim
// afterwards and checks its ScreenCount.
inline void endSession(std::shared_ptr<kit::NavigationController>& root,
                       std::shared_ptr<kit::ApplicationDelegate>& delegate) {
    EXPECT_TRUE(pumpUntil(engineIdle)) << "a request of the session is still running";
    kit::Timer::invalidateAll(kit::Clock::current());
    kit::Application::shared().terminate();
    root.reset();
    resetAppSeams();
    delegate.reset();
    kit::Preferences::setDataDirectory({});
    EXPECT_TRUE(pumpUntil(engineIdle)) << "a request went out as the session closed";
    kit::AlertView::dismissAll();
    EXPECT_TRUE(pumpUntil([] { return kit::Animation::runningCount() == 0; }))
        << "an animation of the session is still running";
    kit::Clock::setCurrent(nullptr);
}

// A screen mode a session runs at, in pixels: 640×1136 (320×568 points) or 640×960 (320×480).
struct ScreenMode {
    QSize pixels;
};

inline void PrintTo(const ScreenMode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

// What a session replaces besides the dispatcher's address.
struct EndToEndOptions {
    // Points the message gateway at the simulator's and lets the device send texts.
    bool textMessages = false;
};

// A session of the whole application at the screen mode of the test's parameter. launch()
// starts it; TearDown puts back every setting it replaced and ends evremote-sim. A session's
// tests are instantiated for both modes:
//   INSTANTIATE_TEST_SUITE_P(ScreenModes, XEndToEndTest, EndToEndTest::modes(),
//                            EndToEndTest::modeName);
class EndToEndTest : public ::testing::TestWithParam<ScreenMode> {
public:
    static auto modes() {
        return ::testing::Values(ScreenMode{{640, 1136}}, ScreenMode{{640, 960}});
    }
    static std::string modeName(const ::testing::TestParamInfo<ScreenMode>& info) {
        return std::to_string(info.param.pixels.width()) + "x" +
               std::to_string(info.param.pixels.height());
    }

protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }

    void SetUp() override { m_screens.emplace(); }

    void TearDown() override {
        endSession(m_root, m_delegate);
        m_sim.reset();
        EXPECT_TRUE(m_screens->allEnded());
    }

    // Gives the application the screen mode, empties the screenshot folder
    // EVREMOTE_SCREENSHOT_DIR/<prefix>WxH and makes it the working folder, and starts the session
    // (startSession) with a fresh preferences folder; with options.textMessages the device sends
    // texts through the simulator's gateway. A fatal failure when something of it fails: call it
    // inside ASSERT_NO_FATAL_FAILURE.
    void launch(const char* screenshotPrefix, EndToEndOptions options = {}) {
        const QSize pixels = GetParam().pixels;
        kit::Screen::setCurrentMode(pixels);
        m_output = QStringLiteral(EVREMOTE_SCREENSHOT_DIR "/%1%2x%3")
                       .arg(QLatin1String(screenshotPrefix))
                       .arg(pixels.width())
                       .arg(pixels.height());
        QDir(m_output).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_output));
        QDir::setCurrent(m_output);

        ASSERT_NO_FATAL_FAILURE(startSession(m_sim, m_data, m_root, m_delegate));
        if (options.textMessages) {
            kit::MessageGateway::setAddressForTesting(
                QByteArray::fromStdString(m_sim->smsGateway()));
            kit::Device::setCanSendText(true);
        }
    }

    // A script of tests/app/scripts, or steps written in the test: success, or the message of
    // the step that failed.
    static ::testing::AssertionResult runScript(const char* name) {
        return asAssertion(runEndToEndScript(name));
    }
    static ::testing::AssertionResult runSteps(const QString& steps, const char* name) {
        return asAssertion(runEndToEndSteps(steps, QString::fromLatin1(name)));
    }

    // The screen on top of the navigation, when it is a Screen.
    template <class Screen> std::shared_ptr<Screen> top() const {
        return std::dynamic_pointer_cast<Screen>(m_root->topViewController());
    }
    // The tab container on top, or nothing.
    std::shared_ptr<KJMainViewController> container() const { return top<KJMainViewController>(); }

    // Each file was written into the screenshot folder.
    void expectScreenshots(std::initializer_list<const char*> files) const {
        for (const char* file : files)
            EXPECT_TRUE(QFile::exists(m_output + QLatin1Char('/') + QLatin1String(file))) << file;
    }

    std::shared_ptr<kit::NavigationController> m_root;
    QString m_output;

private:
    static ::testing::AssertionResult asAssertion(const std::pair<int, QString>& end) {
        if (end.first == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << end.second.toStdString();
    }

    std::optional<ScreenCount> m_screens;
    std::unique_ptr<SimProcess> m_sim;
    QTemporaryDir m_data;
    std::shared_ptr<kit::ApplicationDelegate> m_delegate;
};

} // namespace testing_support

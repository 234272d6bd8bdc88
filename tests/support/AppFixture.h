#pragma once

// The fixture of the application's screen tests (tests/app).
//
// Header only: the test_support library links only the foundation kit, while this fixture needs
// the application library, which the app tests link. The app tests need a QApplication; their
// main() lives in tests/app/AppDelegateTest.cpp (a QApplication on the offscreen platform, then
// GoogleTest), so no other file of tests/app defines one.
//
// Each test gets, on top of FoundationFixture (fresh data folder, ManualClock at
// 2026-01-01 08:00:00):
// - the compiled-in resources, a fresh main window (320×568 points, screen mode 640×1136, system
//   version "8.0") and a fresh application whose delegate is a KJAppDelegate, not launched
//   (launch() runs the launch steps);
// - the storyboard "Main" and the nib "AboutPopup" registered afresh (registerStoryboardAndNibs);
// - every alert recorded as it is shown (alerts(), alertMessages()); pressAlert() presses a button
//   of the visible one;
// - every address the application opens recorded instead of going to a browser (openedUrls());
// - a ScriptedServer on an ephemeral loopback port with the dispatcher's base address pointed at
//   its "/VEDIVUverirArorev/mobile/" (server(), servicePath("login.do"));
// - waitUntil(), which runs the Qt event loop and the manual clock's due tasks until a condition
//   holds, with a watchdog, for answers from the scripted server.
// SetUp and TearDown both put every replaced setting back through resetAppSeams() (see
// tests/support/Seams.h). TearDown first releases the server's delayed answers and waits until
// the HTTP engine is idle, so that no answer of a test (nor its alert) reaches the next one; it
// then ends the test's timers, lets pending removals and animations end on the test's clock,
// waits for the engine again and leaves no alert. Once the fixture's own objects have gone, no
// screen of the test may be alive (tests/support/ScreenCount.h).
//
//     class LoginScreenTest : public testing_support::AppFixture {};
//     TEST_F(LoginScreenTest, ...) {
//         server().on(servicePath("login.do"), testing_support::ScriptedResponse::json("{...}"));
//         auto nav = showInNavigation(instantiate<KJLoginViewController>("KJLoginViewController"));
//         ...
//         ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
//     }

#include "tests/support/FoundationFixture.h"
#include "tests/support/ScreenCount.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/Seams.h"

#include "app/AppEntry.h"
#include "app/KJAppDelegate.h"
#include "app/PopupShow.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/Value.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testing_support {

// resetUiSeams(), resetServiceSeams(), the message gateway's compiled-in address and the
// application's own: the bundle information from the bundle. The find-car screens' shared map
// objects stay: forgetting them while a screen still shows the map leaves the map to nobody;
// the find-car tests forget them themselves.
inline void resetAppSeams() {
    resetUiSeams();
    resetServiceSeams();
    kit::MessageGateway::setAddressForTesting({});
    PopupShow::setBundleInfoSource({});
}

struct RecordedAlert {
    QString title;
    QString message;
    QStringList buttons;
};

class AppFixture : public FoundationFixture {
protected:
    static constexpr const char* kServicePath = "/VEDIVUverirArorev/mobile/";

    void SetUp() override {
        FoundationFixture::SetUp();
        m_screens.emplace();
        evremoteInitResources();
        resetAppSeams();

        kit::AlertView::setShowObserver([this](const kit::AlertView& alert) {
            m_alerts.push_back({alert.title(), alert.message(), alert.buttons()});
        });
        kit::Application::setOpenUrlHandler([this](const QUrl& address) {
            m_openedUrls.push_back(address);
            return true;
        });

        registerStoryboardAndNibs();

        m_server = std::make_unique<ScriptedServer>();
        setVKServiceBaseURLForTesting(QString::fromUtf8(m_server->url(kServicePath)));

        m_delegate = std::make_shared<KJAppDelegate>();
        kit::Application::shared().setDelegate(m_delegate);
    }

    void TearDown() override {
        // Every request of this test ends within it, with the alerts its answer brings: delayed
        // answers go out at once and the engine runs until idle, before and after the seams'
        // reset and the clock's advance (which may send what a timer was waiting to send).
        m_server->releaseDelays();
        EXPECT_TRUE(waitUntil(engineIdle)) << "a request of this test is still running";
        kit::Timer::invalidateAll(clock()); // the test's run loop ends: no timer fires from here
        resetAppSeams();
        clock().advance(10); // lets pending removals and animations end on this test's clock
        EXPECT_TRUE(waitUntil(engineIdle)) << "a request went out after the test";
        clock().runPending();
        kit::AlertView::dismissAll();
        EXPECT_FALSE(kit::AlertView::visibleAlert());
        m_delegate.reset();
        m_server.reset();
        FoundationFixture::TearDown();
    }
    // The derived fixture's objects have gone: no screen of the test may be left.
    ~AppFixture() override {
        if (m_screens) {
            EXPECT_TRUE(m_screens->allEnded());
        }
    }

    // The application's delegate, installed on the shared application.
    KJAppDelegate& appDelegate() { return *m_delegate; }
    // Runs the delegate's launch steps (the application becomes active).
    bool launch() { return kit::Application::shared().finishLaunching(); }

    kit::Window& window() { return kit::Window::main(); }

    // A new screen of the scene identifier, as T; nothing when the scene is unknown or of
    // another class.
    template <class T> std::shared_ptr<T> instantiate(const QString& identifier) {
        return std::dynamic_pointer_cast<T>(
            kit::Storyboard::main().instantiateViewController(identifier));
    }
    // Puts root in a navigation stack, makes it the window's root (root loads and appears) and
    // lets the run loop turn.
    std::shared_ptr<kit::NavigationController>
    showInNavigation(std::shared_ptr<kit::ViewController> root) {
        auto navigation = kit::NavigationController::make(std::move(root));
        window().setRootViewController(navigation);
        settle();
        return navigation;
    }
    // Lets transitions, popups and animations of up to a second finish on the manual clock.
    void settle(double seconds = 1.0) { clock().advance(seconds); }

    // Every alert shown since the test began (or since clearAlerts()), oldest first.
    const std::vector<RecordedAlert>& alerts() const { return m_alerts; }
    QStringList alertMessages() const {
        QStringList messages;
        for (const RecordedAlert& alert : m_alerts)
            messages << alert.message;
        return messages;
    }
    void clearAlerts() { m_alerts.clear(); }
    // Presses button index of the visible alert; false when none is visible.
    bool pressAlert(int index) {
        auto alert = kit::AlertView::visibleAlert();
        if (!alert)
            return false;
        alert->press(index);
        return true;
    }

    // Every address the application opened, oldest first.
    const std::vector<QUrl>& openedUrls() const { return m_openedUrls; }

    ScriptedServer& server() { return *m_server; }
    // The server path of a service action: "/VEDIVUverirArorev/mobile/" + action.
    static QByteArray servicePath(const QByteArray& action) {
        return QByteArray(kServicePath) + action;
    }

    // The requests the scripted server saw for a service action.
    int requestsFor(const QByteArray& action) {
        int count = 0;
        for (const auto& request : server().requests())
            count += request.path == servicePath(action);
        return count;
    }

    // The value the store holds under key.
    static kit::Value stored(const QString& key) { return KJUTilePrject::receiveValueForKey(key); }

    // The message composer presented over screen (or over a screen that holds it), if any.
    static std::shared_ptr<kit::MessageComposer> composerOf(const kit::ViewController& screen) {
        return std::dynamic_pointer_cast<kit::MessageComposer>(screen.presentedViewController());
    }

    // Runs the Qt event loop and the manual clock's due tasks (time does not move) until done()
    // holds; false when the watchdog runs out first.
    bool waitUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds watchdog = std::chrono::seconds(10)) {
        return pumpUntil(
            [&] {
                clock().runPending();
                return done();
            },
            watchdog);
    }

private:
    std::optional<ScreenCount> m_screens;
    std::unique_ptr<ScriptedServer> m_server;
    std::shared_ptr<KJAppDelegate> m_delegate;
    std::vector<RecordedAlert> m_alerts;
    std::vector<QUrl> m_openedUrls;
};

} // namespace testing_support

// The application delegate: launch steps, local notifications, the session user name.

#include "tests/support/AppFixture.h"

#include "kit/map/MapManager.h"
#include "service/RequestRecords.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

using testing_support::AppFixture;

// Adds nothing to AppFixture.
class AppDelegateTest : public AppFixture {};

TEST_F(AppDelegateTest, LaunchConfiguresTheProcessOnce) {
    auto& app = kit::Application::shared();
    // The window exists before launch while no map manager does yet; launch creates one and
    // registers it as the running manager.
    window();
    EXPECT_EQ(appDelegate().mapManager(), nullptr);

    EXPECT_TRUE(launch());

    ASSERT_NE(appDelegate().mapManager(), nullptr);
    EXPECT_EQ(kit::MapManager::running(), appDelegate().mapManager().get());
    EXPECT_EQ(app.registeredUserNotificationTypes(), 7);
    EXPECT_EQ(app.statusBarStyle(), kit::StatusBarStyle::LightContent);
    EXPECT_EQ(app.applicationState(), kit::ApplicationState::Active);
    // The class-wide accessor hands back the fixture's own delegate, and that delegate holds the
    // fixture's window.
    EXPECT_EQ(KJAppDelegate::appDelegate().get(), &appDelegate());
    EXPECT_EQ(appDelegate().window(), &window());
}

// What interrupted writes of the preferences and of the secret store left in the data folder
// (the secret one can hold a part of a password) goes at launch, even when the run then stays on
// the start screen and never opens the stores; other files stay.
TEST_F(AppDelegateTest, LaunchRemovesWhatInterruptedStoreWritesLeft) {
    const QDir folder(dataDirectory());
    // Only the two store names followed by a "tmp-" tag of six letters and digits are expected to
    // go; another base name, a ".bak" ending or a longer tag stays.
    const QStringList left = {"preferences.json.tmp-a1B2c3", "secrets.json.tmp-q7W3e1"};
    const QStringList kept = {"preferences.json.bak", "notes.txt.tmp-a1B2c3",
                              "secrets.json.tmp-longer-name"};
    for (const QString& name : left + kept) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        // Every file holds password-like content, so a leftover that survived would be exactly the
        // kind this test checks for.
        file.write(R"({"secrets":{"password":"k3y"})");
    }

    // The initial screen is shown after launch and settled, matching a run that stays on the start
    // screen and never opens the stores.
    auto root = kit::Storyboard::main().instantiateInitialViewController();
    ASSERT_TRUE(root);
    launch();
    window().setRootViewController(root);
    settle();

    // Hidden and system files are listed too, and both lists are sorted so the comparison ignores
    // order.
    QStringList found = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    found.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(found, expected);
}

// The navigation bars' look is set from system version 7.0 on, compared as version numbers: a
// text comparison would put "10.0" before "7.0".
TEST_F(AppDelegateTest, NavigationBarsAreBlackWithWhiteTitlesFromVersionSeven) {
    struct Case {
        const char* version;
        bool styled;
    };
    // "10.0" would sort before "7.0" as text, "17.4.1" has three parts, and "6.1" is the only
    // version below seven.
    const Case cases[] = {
        {"8.0", true}, {"7.0", true}, {"10.0", true}, {"17.4.1", true}, {"6.1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The shared appearance is reset for each case, or colours set by a styled case would leak
        // into the "6.1" one.
        kit::NavigationBar::appearance() = {};
        kit::Device::setSystemVersion(QString::fromLatin1(c.version));
        launch();
        const auto& look = kit::NavigationBar::appearance();
        if (c.styled) {
            EXPECT_EQ(look.barTintColor, QColor(Qt::black));
            EXPECT_EQ(look.titleTextColor, QColor(Qt::white));
        } else {
            // An invalid colour means launch never set it.
            EXPECT_FALSE(look.barTintColor.isValid());
            EXPECT_FALSE(look.titleTextColor.isValid());
        }
    }
}

TEST_F(AppDelegateTest, LocalNotificationClearsAndShowsTheBannerOnlyWhileActive) {
    struct Case {
        kit::ApplicationState state;
        bool banner;
    };
    const Case cases[] = {{kit::ApplicationState::Active, true},
                          {kit::ApplicationState::Inactive, false},
                          {kit::ApplicationState::Background, false}};
    launch();
    auto& app = kit::Application::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        kit::Banner::dismissAll();
        app.setApplicationState(c.state);
        // A scheduled notification and a badge of 3 are set first, so each case checks that
        // delivery clears both whatever the state.
        app.scheduleLocalNotification({QStringLiteral("稍后提醒")});
        app.setApplicationIconBadgeNumber(3);

        app.deliverLocalNotification({QStringLiteral("充电已完成")});

        EXPECT_TRUE(app.scheduledLocalNotifications().empty());
        EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
        const auto banners = kit::Banner::visibleBanners();
        if (c.banner) {
            ASSERT_EQ(banners.size(), 1u);
            EXPECT_EQ(banners.front()->text(), QStringLiteral("充电已完成"));
            EXPECT_FALSE(banners.front()->isStaying());
        } else {
            EXPECT_TRUE(banners.empty());
        }
    }
}

// Going to background, returning to active and terminating leave the user name and the status bar
// style as launch and setUserName left them.
TEST_F(AppDelegateTest, LifecycleHooksChangeNothing) {
    launch();
    appDelegate().setUserName(QStringLiteral("demo"));
    auto& app = kit::Application::shared();
    app.setApplicationState(kit::ApplicationState::Background);
    app.setApplicationState(kit::ApplicationState::Active);
    app.terminate();
    EXPECT_EQ(appDelegate().userName(), QStringLiteral("demo"));
    EXPECT_EQ(app.statusBarStyle(), kit::StatusBarStyle::LightContent);
}

// Requests read the session user name from the running delegate: none before a login, the latest
// one after each login.
TEST_F(AppDelegateTest, RequestsCarryTheSessionUserNameOnceSet) {
    launch();
    server().setDefault(testing_support::ScriptedResponse::json("{}"));
    // Sends one request, waits for either callback, checks that exactly one request reached the
    // server, and returns that request's Cookie header.
    auto send = [&] {
        const int before = server().requestCount();
        bool answered = false;
        VKRequest::shareInstance().requestWithParamter(
            KJTboxStaticInfoRequest(), nullptr, [&](const kit::Value&) { answered = true; },
            [&](const VKError&) { answered = true; });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        EXPECT_EQ(server().requestCount(), before + 1);
        return server().lastRequest().header("Cookie");
    };

    // Before any login neither the delegate nor VKSession has a name, so no username cookie is
    // sent.
    EXPECT_TRUE(appDelegate().userName().isNull());
    EXPECT_EQ(VKSession::userName(), QString());
    EXPECT_FALSE(send().contains("username="));

    appDelegate().setUserName(QStringLiteral("first"));
    EXPECT_TRUE(send().contains("username=first"));

    appDelegate().setUserName(QStringLiteral("second"));
    const QByteArray cookie = send();
    EXPECT_TRUE(cookie.contains("username=second"));
    // The old name is gone, not kept beside the new one.
    EXPECT_FALSE(cookie.contains("first"));
}

} // namespace

// The start screen: the hidden bar, the demonstration entry by screen mode, the login screen on
// the same stack, the about box without its button, the app-update handling.

#include "tests/support/AppFixture.h"

#include "app/KJViewController.h"
#include "app/PopupShow.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationBar.h"

#include <QLabel>

namespace {

using testing_support::AppFixture;

// Stand-ins for the scenes the start screen opens: base screens, which show the bar on load.
class StandInScreen : public DZBaseViewController {};

// The fixture registers a factory for each of the three scene names the start screen can open. A
// tap then pushes a fresh StandInScreen whose storyboard identifier the tests can check. start()
// must run before button(), because button() reads startScreen, which start() sets.
class StartScreenTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Each name gets its own factory call, so every push builds a new StandInScreen instead of
        // reusing one instance.
        for (const char* scene :
             {"KJDemoViewController", "KJDemoViewController4", "KJLoginViewController"})
            kit::Storyboard::main().registerScene(QString::fromLatin1(scene),
                                                  [] { return std::make_shared<StandInScreen>(); });
    }

    // The storyboard's initial scene on the window, as the phone starts it.
    std::shared_ptr<kit::NavigationController> start() {
        // The cast yields null when the initial scene is not a NavigationController. EXPECT_NE
        // records that failure without stopping, and the early return hands null back, so a
        // caller's ASSERT_NE ends the test.
        auto initial = std::dynamic_pointer_cast<kit::NavigationController>(
            kit::Storyboard::main().instantiateInitialViewController());
        EXPECT_NE(initial, nullptr);
        if (!initial)
            return nullptr;
        window().setRootViewController(initial);
        // Settling after setting the root lets the start screen load before its top controller is
        // read.
        settle();
        // The start screen is kept in the fixture so button() can search its view and later checks
        // can compare the stack's top against it.
        startScreen = std::dynamic_pointer_cast<KJViewController>(initial->topViewController());
        EXPECT_NE(startScreen, nullptr);
        return initial;
    }

    // Looks up a kit::Button in the start screen's view by its object name. It returns null when
    // no such child exists, and it dereferences startScreen, so it needs a successful start().
    kit::Button* button(const char* name) {
        return startScreen->view()->findChild<kit::Button*>(QString::fromLatin1(name));
    }

    std::shared_ptr<KJViewController> startScreen;
};

TEST_F(StartScreenTest, StartsInANavigationStackWithTheBarHidden) {
    auto navigation = start();
    ASSERT_NE(navigation, nullptr);
    // The start screen is the only controller on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    for (const char* name : {"loginButton", "demoButton", "aboutButton"})
        EXPECT_NE(button(name), nullptr) << name;
    EXPECT_EQ(button("loginButton")->title(), QStringLiteral("登录"));
}

// The bar shows while a pushed screen is on top and is hidden again once the start screen is
// back, whichever screen was pushed.
TEST_F(StartScreenTest, BarIsShownForPushedScreensAndHiddenAgainAfterThePop) {
    auto navigation = start();
    // Each pass pops back to the start screen, so the next button starts again from a stack of
    // one.
    for (const char* name : {"demoButton", "loginButton"}) {
        SCOPED_TRACE(name);
        button(name)->tap();
        settle();
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_FALSE(navigation->navigationBar()->isHidden());

        // The pop is animated, so settle() must run before the bar's state reflects the start
        // screen being back on top.
        navigation->popViewController(kit::Animated::Yes);
        settle();
        EXPECT_EQ(navigation->topViewController(), startScreen);
        EXPECT_TRUE(navigation->navigationBar()->isHidden());
    }
}

TEST_F(StartScreenTest, LoginButtonPushesTheLoginScreenOnTheSameStack) {
    auto navigation = start();
    button("loginButton")->tap();
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->storyboardIdentifier(),
              QStringLiteral("KJLoginViewController"));
    // The pushed screen reports the same navigation controller, so it sits on the existing stack
    // rather than on a new one.
    EXPECT_EQ(navigation->topViewController()->navigationController(), navigation);
}

// Only a screen mode of exactly 640×1136 pixels gets the plain demonstration scene.
TEST_F(StartScreenTest, DemonstrationSceneFollowsTheScreenMode) {
    // Each case pairs a screen mode with the scene the demonstration button must push. The match
    // is on exact width and height: 640×1137, one pixel off, and 1136×640, the same size turned,
    // both get KJDemoViewController4.
    struct Case {
        QSize mode;
        const char* scene;
    };
    const Case cases[] = {
        {QSize(640, 1136), "KJDemoViewController"},   {QSize(750, 1334), "KJDemoViewController4"},
        {QSize(640, 960), "KJDemoViewController4"},   {QSize(1136, 640), "KJDemoViewController4"},
        {QSize(1242, 2208), "KJDemoViewController4"}, {QSize(640, 1137), "KJDemoViewController4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            c.scene +
            QStringLiteral(" %1x%2").arg(c.mode.width()).arg(c.mode.height()).toStdString());
        // The main window is reset and the mode is set before start(), so each case builds its
        // start screen on a fresh window that already sees the new mode.
        kit::Window::resetMain();
        kit::Screen::setCurrentMode(c.mode);
        auto navigation = start();
        button("demoButton")->tap();
        settle();
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_EQ(navigation->topViewController()->storyboardIdentifier(),
                  QString::fromLatin1(c.scene));
    }
}

TEST_F(StartScreenTest, AboutBoxHasTheVersionAndNoButton) {
    // The source answers only the short-version key, and every other key yields an empty string.
    // The label tagged 501 must therefore show "1.4.0" after its prefix.
    PopupShow::setBundleInfoSource([](const QString& key) {
        return key == QLatin1String("CFBundleShortVersionString") ? QStringLiteral("1.4.0")
                                                                  : QString();
    });
    start();
    button("aboutButton")->tap();
    settle();

    auto& popup = kit::ModalPopup::shared();
    ASSERT_TRUE(popup.isShowing());
    auto* version = kit::viewWithTag<QLabel>(popup.content(), 501);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("版本号：1.4.0"));
    // The view tagged 500 inside the popup content must exist and be hidden.
    EXPECT_TRUE(kit::viewWithTag(popup.content(), 500)->isHidden());
}

// The app-update answer: the alert by "forcedUpgrade", the address opened by the buttons that
// accept the update, and never an address other than a web page.
TEST_F(StartScreenTest, AppUpdateOffersTheUpdateWhenTheBuildIsOlder) {
    // A case holds the JSON answer fed to the start screen, the buttons the alert must show, the
    // index of the button to press, and the URL that press must open.
    struct Case {
        const char* name;
        const char* answer;
        QStringList buttons; // empty: no alert
        int pressed;
        const char* opened; // nullptr: nothing opens
    };
    const QString cancel = QStringLiteral("取消");
    const QString ok = QStringLiteral("确定");
    // The build is "3", so an appVersionCode of 4 or 9 shows the alert and 3 shows none.
    // forcedUpgrade may be a number or a string. A value of 1 gives only the cancel button, and
    // pressing it opens the URL. A value of 0 gives cancel and OK, and only OK (index 1) opens the
    // URL. A login.do answer shows nothing whatever it holds. A file URL, or no URL at all, shows
    // the alert but opens nothing.
    const Case cases[] = {
        {"forced, cancel opens",
         R"({"currentRequestURL":"queryUpgradeSoftwareByCurrentAppVersionCode.do","resultTypper":{"typedObject":{"forcedUpgrade":1,"appVersionCode":"4","softwareURL":"https://dl.example/app"}}})",
         {cancel},
         0,
         "https://dl.example/app"},
        {"optional, cancel",
         R"({"currentRequestURL":"queryUpgradeSoftwareByCurrentAppVersionCode.do","resultTypper":{"typedObject":{"forcedUpgrade":"0","appVersionCode":4,"softwareURL":"https://dl.example/app"}}})",
         {cancel, ok},
         0,
         nullptr},
        {"optional, accept",
         R"({"currentRequestURL":"queryUpgradeSoftwareByCurrentAppVersionCode.do","resultTypper":{"typedObject":{"forcedUpgrade":"0","appVersionCode":4,"softwareURL":"http://dl.example/app?v=4"}}})",
         {cancel, ok},
         1,
         "http://dl.example/app?v=4"},
        {"same build",
         R"({"currentRequestURL":"queryUpgradeSoftwareByCurrentAppVersionCode.do","resultTypper":{"typedObject":{"forcedUpgrade":"1","appVersionCode":3,"softwareURL":"https://dl.example/app"}}})",
         {},
         0,
         nullptr},
        {"other action",
         R"({"currentRequestURL":"login.do","resultTypper":{"typedObject":{"forcedUpgrade":"1","appVersionCode":9}}})",
         {},
         0,
         nullptr},
        {"not a web address",
         R"({"currentRequestURL":"queryUpgradeSoftwareByCurrentAppVersionCode.do","resultTypper":{"typedObject":{"forcedUpgrade":"1","appVersionCode":9,"softwareURL":"file:///etc/passwd"}}})",
         {cancel},
         0,
         nullptr},
        {"no address",
         R"({"currentRequestURL":"queryUpgradeSoftwareByCurrentAppVersionCode.do","resultTypper":{"typedObject":{"forcedUpgrade":"0","appVersionCode":9}}})",
         {cancel, ok},
         1,
         nullptr},
    };
    PopupShow::setBundleInfoSource([](const QString& key) {
        // CFBundleVersion "3" is the build that each case's appVersionCode is compared against.
        return key == QLatin1String("CFBundleVersion") ? QStringLiteral("3") : QString();
    });
    // All cases share one start screen, started once.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAlerts();
        // Alerts are cleared and the opened-URL count is recorded first, so each case is judged
        // only by what it adds.
        const std::size_t opened = openedUrls().size();
        startScreen->receivesTheReturnedData(kit::Value::fromJson(QByteArray(c.answer)));
        if (c.buttons.isEmpty()) {
            EXPECT_TRUE(alerts().empty());
            continue;
        }
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].title, QStringLiteral("温馨提示"));
        EXPECT_EQ(alerts()[0].message, QStringLiteral("有新版本，是否更新？"));
        EXPECT_EQ(alerts()[0].buttons, c.buttons);
        // The press goes through the fixture's alert, and the ASSERT stops the case if that button
        // index could not be pressed.
        ASSERT_TRUE(pressAlert(c.pressed));
        if (c.opened) {
            ASSERT_EQ(openedUrls().size(), opened + 1);
            EXPECT_EQ(openedUrls().back(), QUrl(QString::fromLatin1(c.opened)));
        } else {
            EXPECT_EQ(openedUrls().size(), opened);
        }
    }
}

} // namespace

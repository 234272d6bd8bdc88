// The login screen: field checks, remembering the fields, the login and lookup answers, the
// overlays and the push of the tab container.

#include "tests/support/AppFixture.h"

#include "app/AppNames.h"
#include "app/KJLoginViewController.h"

#include "kit/components/ProgressHud.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "service/KJUTilePrject.h"

namespace {

using testing_support::ScriptedResponse;

const QString kTitle = QStringLiteral("温馨提示");
const QString kRefused = QStringLiteral("用户名密码错误");

// The tab container's stand-in: remembers which scene it was made from.
class StandInContainer : public kit::ViewController {};

// A login answer with the three codes as given (JSON literals) and more typedObject members.
QByteArray loginAnswer(const char* objectType, const char* resultCode, const char* detailsCode,
                       const char* more = R"(,"mobileAutoId":2001,"userId":"u-77")") {
    return QByteArray(R"({"resultTypper":{"objectType":)") + objectType +
           R"(,"typedObject":{"resultCode":)" + resultCode + R"(,"resultDetailsCode":)" +
           detailsCode + more + "}}}";
}

QByteArray lookupAnswer(
    const char* resultCode, const char* detailsCode,
    const char* more = R"(,"autoLicense":"粤B12345","simCode":"1064800001","terminalPID":"T-1")") {
    return QByteArray(R"({"resultTypper":{"objectType":2,"typedObject":{"resultCode":)") +
           resultCode + R"(,"resultDetailsCode":)" + detailsCode + more + "}}}";
}

class LoginScreenTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        for (const char* identifier : {"KJMainViewController", "KJMainViewController4"})
            kit::Storyboard::main().registerScene(QString::fromLatin1(identifier), [] {
                return std::make_shared<StandInContainer>();
            });
    }

    // A login screen as the root of a navigation stack on the window, loaded and shown.
    std::shared_ptr<KJLoginViewController> showLogin() {
        auto login = instantiate<KJLoginViewController>(QStringLiteral("KJLoginViewController"));
        EXPECT_TRUE(login);
        m_navigation = showInNavigation(login);
        return login;
    }

    static void fill(KJLoginViewController& login, const QString& name, const QString& password,
                     const QString& phone) {
        login.nameField()->setText(name);
        login.passwordField()->setText(password);
        login.phoneTxt()->setText(phone);
    }

    static void tapLogin(KJLoginViewController& login) {
        login.view()->findChild<kit::Button*>(QStringLiteral("loginButton"))->tap();
    }

    static kit::ProgressHud* overlay(KJLoginViewController& login) {
        auto* hud = kit::ProgressHud::hudForView(login.view());
        return hud && hud->isShowing() ? hud : nullptr;
    }

    std::shared_ptr<kit::ViewController> topScreen() const {
        return m_navigation->topViewController();
    }

    // Logs in with the demo fields and waits until the screen has handled the login answer.
    void logIn(KJLoginViewController& login) {
        fill(login, QStringLiteral("demo"), QStringLiteral("demo1234"),
             QStringLiteral("13800138000"));
        tapLogin(login);
        ASSERT_TRUE(waitUntil(
            [&] { return requestsFor("login.do") > 0 && !overlayText(login, "正在登录..."); }));
    }

    static bool overlayText(KJLoginViewController& login, const char* text) {
        auto* hud = overlay(login);
        return hud && hud->labelText() == QString::fromUtf8(text);
    }

    std::shared_ptr<kit::NavigationController> m_navigation;
};

// The three checks run in order and the first that fails ends the login: nothing is stored or
// sent. Only a field without any character is empty.
TEST_F(LoginScreenTest, FieldChecksInOrder) {
    struct Case {
        const char* name;
        const char* password;
        const char* phone;
        const char* alert; // nothing: the login goes out
    };
    const Case cases[] = {
        {"", "", "", "用户名不能为空"},       {"", "pw", "138", "用户名不能为空"},
        {"demo", "", "", "密码不能为空"},     {"demo", "", "138", "密码不能为空"},
        {"demo", "pw", "", "手机号不能为空"}, {" ", "pw", "138", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.password + "/" + c.phone);
        kit::Preferences::standard().removeObject(KJPreferenceKey::name);
        server().clearRequests();
        clearAlerts();
        auto login = showLogin();
        fill(*login, QString::fromUtf8(c.name), QString::fromUtf8(c.password),
             QString::fromUtf8(c.phone));
        tapLogin(*login);
        if (c.alert) {
            ASSERT_EQ(alerts().size(), 1u);
            EXPECT_EQ(alerts()[0].title, kTitle);
            EXPECT_EQ(alerts()[0].message, QString::fromUtf8(c.alert));
            EXPECT_EQ(alerts()[0].buttons, QStringList{QStringLiteral("确定")});
            EXPECT_EQ(overlay(*login), nullptr);
            EXPECT_TRUE(stored(KJPreferenceKey::name).isNothing());
            EXPECT_TRUE(waitUntil(testing_support::engineIdle));
            EXPECT_EQ(server().requestCount(), 0);
        } else {
            EXPECT_TRUE(alerts().empty());
            EXPECT_TRUE(overlayText(*login, "正在登录..."));
            ASSERT_TRUE(waitUntil([&] { return requestsFor("login.do") == 1; }));
            EXPECT_EQ(server().lastRequest().queryValue("loginCtxtInfo.userName"), " ");
            EXPECT_EQ(server().lastRequest().queryValue("loginCtxtInfo.userPassword"), "pw");
            EXPECT_EQ(stored(KJPreferenceKey::name), kit::Value(" "));
        }
        kit::AlertView::dismissAll();
    }
}

// With the switch on, the next start shows the stored fields; with it off, "name" and "phone"
// are stored anyway, an older remembered password is erased from the secret store, and the next
// start shows three empty fields. A password never reaches the preferences file.
TEST_F(LoginScreenTest, RememberSwitchAcrossARestart) {
    struct Case {
        bool remember;
        const char* expectedName;
        const char* expectedPassword;
        const char* expectedPhone;
        const char* storedPassword; // nullptr: none remembered
    };
    const Case cases[] = {
        {true, "demo", "secret-2", "13800138000", "secret-2"},
        {false, "", "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remember);
        server().on(servicePath("login.do"), ScriptedResponse::json(loginAnswer("1", "1", "5")));
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("older"), KJPreferenceKey::password);
        kit::Preferences::standard().setBool(false, KJPreferenceKey::isSelected);

        auto login = showLogin();
        EXPECT_FALSE(login->remeberBtn()->isSelected());
        if (c.remember)
            login->remeberBtn()->tap();
        EXPECT_EQ(login->remeberBtn()->isSelected(), c.remember);
        fill(*login, QStringLiteral("demo"), QStringLiteral("secret-2"),
             QStringLiteral("13800138000"));
        tapLogin(*login);
        ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
        EXPECT_EQ(alerts().back().message, kRefused);
        kit::AlertView::dismissAll();
        clearAlerts();

        EXPECT_EQ(stored(KJPreferenceKey::name), kit::Value("demo"));
        EXPECT_EQ(stored(KJPreferenceKey::phone), kit::Value("13800138000"));
        EXPECT_EQ(stored(KJPreferenceKey::password),
                  c.storedPassword ? kit::Value(c.storedPassword) : kit::Value());

        // A new process: the store is read again from its file.
        login.reset();
        m_navigation.reset();
        kit::Window::resetMain();
        kit::Preferences::setDataDirectory(dataDirectory());
        EXPECT_FALSE(kit::Preferences::standard().dictionaryRepresentation().contains(
            QString(KJPreferenceKey::password)));

        auto next = showLogin();
        EXPECT_EQ(next->remeberBtn()->isSelected(), c.remember);
        EXPECT_EQ(next->nameField()->text(), QString::fromUtf8(c.expectedName));
        EXPECT_EQ(next->passwordField()->text(), QString::fromUtf8(c.expectedPassword));
        EXPECT_EQ(next->phoneTxt()->text(), QString::fromUtf8(c.expectedPhone));
    }
}

// Turning the switch off changes nothing stored but the switch: a remembered password stays.
TEST_F(LoginScreenTest, RememberSwitchOnlyFlipsItsState) {
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("kept"), KJPreferenceKey::password);
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("demo"), KJPreferenceKey::name);
    kit::Preferences::standard().setBool(true, KJPreferenceKey::isSelected);
    auto login = showLogin();
    EXPECT_TRUE(login->remeberBtn()->isSelected());
    EXPECT_EQ(login->passwordField()->text(), QStringLiteral("kept"));
    EXPECT_EQ(login->phoneTxt()->text(), QString()); // no stored phone: the form's text

    login->remeberBtn()->tap();
    EXPECT_FALSE(login->remeberBtn()->isSelected());
    EXPECT_FALSE(kit::Preferences::standard().boolValue(KJPreferenceKey::isSelected));
    EXPECT_EQ(stored(KJPreferenceKey::password), kit::Value("kept"));
}

// The success test reads the codes as whole numbers, from numbers and from texts alike; every
// other answer is refused with one alert, and the stored login fields stay.
TEST_F(LoginScreenTest, LoginAnswers) {
    struct Case {
        const char* label;
        QByteArray body;
        bool success;
    };
    const Case cases[] = {
        {"numbers", loginAnswer("1", "1", "4"), true},
        {"texts", loginAnswer(R"("1")", R"("1")", R"("4")"), true},
        {"details code 5", loginAnswer("1", "1", "5"), false},
        {"object type 2", loginAnswer("2", "1", "4"), false},
        {"result code 2", loginAnswer("1", "2", "4"), false},
        {"no envelope", R"({"typedObject":{"resultCode":1,"resultDetailsCode":4}})", false},
        {"not JSON", "<html>busy</html>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        appDelegate().setUserName(QStringLiteral("earlier"));
        server().clearRequests();
        server().on(servicePath("login.do"), ScriptedResponse::json(c.body));
        server().on(servicePath("queryAutoSummaryById.do"),
                    ScriptedResponse::json(lookupAnswer("1", "4")));
        auto login = showLogin();
        logIn(*login);
        if (c.success) {
            EXPECT_EQ(appDelegate().userName(), QStringLiteral("demo"));
            EXPECT_EQ(stored(KJPreferenceKey::autoID), kit::Value(2001));
            EXPECT_EQ(stored(KJPreferenceKey::userID), kit::Value("u-77"));
            ASSERT_TRUE(waitUntil([&] { return topScreen() != login; }));
            EXPECT_EQ(requestsFor("queryAutoSummaryById.do"), 1);
            EXPECT_TRUE(alerts().empty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
            EXPECT_EQ(alerts().back().title, kTitle);
            EXPECT_EQ(alerts().back().message, kRefused);
            EXPECT_EQ(appDelegate().userName(), QStringLiteral("earlier"));
            EXPECT_EQ(stored(KJPreferenceKey::name), kit::Value("demo"));
            EXPECT_EQ(requestsFor("queryAutoSummaryById.do"), 0);
        }
        EXPECT_EQ(overlay(*login), nullptr);
        kit::AlertView::dismissAll();
        clearAlerts();
        kit::Preferences::standard().removeObject(KJPreferenceKey::autoID);
    }
}

// The full road: the login overlay, then the lookup overlay, the lookup for the vehicle, the
// stored vehicle and the tab container pushed.
TEST_F(LoginScreenTest, SuccessfulLoginLooksTheVehicleUpAndPushesTheContainer) {
    server().on(servicePath("login.do"), ScriptedResponse::json(loginAnswer("1", "1", "4")));
    server().on(servicePath("queryAutoSummaryById.do"),
                ScriptedResponse::delayed(std::chrono::milliseconds(300), lookupAnswer("1", "4")));
    auto login = showLogin();
    fill(*login, QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("13800138000"));
    tapLogin(*login);
    EXPECT_TRUE(overlayText(*login, "正在登录..."));

    ASSERT_TRUE(waitUntil([&] { return overlayText(*login, "正在获取车辆信息..."); }));
    EXPECT_EQ(login->hudGetVehicleInfo(), overlay(*login));
    EXPECT_EQ(stored(KJPreferenceKey::autoId), kit::Value(2001));
    EXPECT_EQ(topScreen(), login);

    ASSERT_TRUE(waitUntil([&] { return topScreen() != login; }));
    EXPECT_EQ(server().lastRequest().queryValue("vehicleCtxtInfo.autoID"), "2001");
    EXPECT_EQ(topScreen()->storyboardIdentifier(), QStringLiteral("KJMainViewController"));
    EXPECT_FALSE(login->hudGetVehicleInfo()->isShowing());
    EXPECT_EQ(stored(KJPreferenceKey::mobileAutoId), kit::Value("粤B12345"));
    EXPECT_EQ(stored(KJPreferenceKey::simCode), kit::Value("1064800001"));
    EXPECT_EQ(stored(KJPreferenceKey::devicePID), kit::Value("T-1"));

    // Back from the container: the bar is hidden again and the fields keep their texts.
    settle();
    m_navigation->popViewController(kit::Animated::No);
    settle();
    EXPECT_TRUE(m_navigation->isNavigationBarHidden());
    EXPECT_EQ(login->nameField()->text(), QStringLiteral("demo"));
}

// The login and lookup answers keep their screen until they have run: what they store is stored
// even when the screen has left the stack meanwhile, and the screen goes once both have run.
TEST_F(LoginScreenTest, AnswersOutliveTheScreenAndStillStore) {
    server().on(servicePath("login.do"), ScriptedResponse::delayed(std::chrono::milliseconds(200),
                                                                   loginAnswer("1", "1", "4")));
    server().on(servicePath("queryAutoSummaryById.do"),
                ScriptedResponse::json(lookupAnswer("1", "4")));
    auto login = showLogin();
    fill(*login, QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("13800138000"));
    tapLogin(*login);
    ASSERT_TRUE(waitUntil([&] { return requestsFor("login.do") == 1; }));

    std::weak_ptr<KJLoginViewController> weak = login;
    login.reset();
    m_navigation.reset();
    kit::Window::resetMain();
    EXPECT_FALSE(weak.expired()); // the outstanding answer holds its screen

    server().releaseDelays();
    ASSERT_TRUE(waitUntil([&] { return stored(KJPreferenceKey::devicePID) == kit::Value("T-1"); }));
    EXPECT_EQ(appDelegate().userName(), QStringLiteral("demo"));
    EXPECT_EQ(stored(KJPreferenceKey::autoID), kit::Value(2001));
    EXPECT_EQ(stored(KJPreferenceKey::userID), kit::Value("u-77"));
    EXPECT_EQ(stored(KJPreferenceKey::mobileAutoId), kit::Value("粤B12345"));
    EXPECT_EQ(stored(KJPreferenceKey::simCode), kit::Value("1064800001"));
    settle();
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));
}

// A login without a vehicle id (absent or the JSON null) sets the session user and stops there.
TEST_F(LoginScreenTest, LoginWithoutAVehicleStaysOnTheScreen) {
    for (const char* more : {R"(,"userId":"u-1")", R"(,"mobileAutoId":null,"userId":"u-1")"}) {
        SCOPED_TRACE(more);
        server().clearRequests();
        server().on(servicePath("login.do"),
                    ScriptedResponse::json(loginAnswer("1", "1", "4", more)));
        auto login = showLogin();
        logIn(*login);
        EXPECT_EQ(appDelegate().userName(), QStringLiteral("demo"));
        EXPECT_EQ(overlay(*login), nullptr);
        settle();
        EXPECT_TRUE(waitUntil(testing_support::engineIdle));
        EXPECT_EQ(requestsFor("queryAutoSummaryById.do"), 0);
        EXPECT_TRUE(stored(KJPreferenceKey::userID).isNothing());
        EXPECT_EQ(topScreen(), login);
        EXPECT_TRUE(alerts().empty());
    }
}

// Whatever the lookup answers, the container opens; only a successful lookup stores. A JSON
// null in a stored field removes its key (the store holds no null).
TEST_F(LoginScreenTest, LookupAnswers) {
    struct Case {
        const char* label;
        QByteArray body;
        kit::Value plate; // stored "mobileAutoId" afterwards
        kit::Value sim;
    };
    const Case cases[] = {
        {"success", lookupAnswer("1", "4"), "粤B12345", "1064800001"},
        {"texts", lookupAnswer(R"("1")", R"("4")"), "粤B12345", "1064800001"},
        {"result code 2", lookupAnswer("2", "4"), "OLD-PLATE", "OLD-SIM"},
        {"details code 3", lookupAnswer("1", "3"), "OLD-PLATE", "OLD-SIM"},
        {"not JSON", "oops", "OLD-PLATE", "OLD-SIM"},
        {"nulls", lookupAnswer("1", "4", R"(,"autoLicense":null,"simCode":"S","terminalPID":null)"),
         kit::Value(), "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("OLD-PLATE"),
                                               KJPreferenceKey::mobileAutoId);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("OLD-SIM"), KJPreferenceKey::simCode);
        server().on(servicePath("login.do"), ScriptedResponse::json(loginAnswer("1", "1", "4")));
        server().on(servicePath("queryAutoSummaryById.do"), ScriptedResponse::json(c.body));
        auto login = showLogin();
        logIn(*login);
        ASSERT_TRUE(waitUntil([&] { return topScreen() != login; }));
        EXPECT_EQ(stored(KJPreferenceKey::mobileAutoId), c.plate);
        EXPECT_EQ(stored(KJPreferenceKey::simCode), c.sim);
        EXPECT_TRUE(alerts().empty());
    }
}

// A failed transfer hides the overlay of its step and leaves the dispatcher's alert as the only
// message; a failed lookup opens no container and keeps what the login stored.
TEST_F(LoginScreenTest, TransferFailures) {
    server().on(servicePath("login.do"), ScriptedResponse::json("{}", 500));
    auto login = showLogin();
    logIn(*login);
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts().back().title, QStringLiteral("提示"));
    EXPECT_EQ(overlay(*login), nullptr);
    kit::AlertView::dismissAll();
    clearAlerts();

    server().on(servicePath("login.do"), ScriptedResponse::json(loginAnswer("1", "1", "4")));
    server().on(servicePath("queryAutoSummaryById.do"), ScriptedResponse::json("{}", 503));
    tapLogin(*login);
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().back().title, QStringLiteral("提示"));
    EXPECT_FALSE(login->hudGetVehicleInfo()->isShowing());
    EXPECT_EQ(overlay(*login), nullptr);
    settle();
    EXPECT_EQ(topScreen(), login);
    EXPECT_EQ(appDelegate().userName(), QStringLiteral("demo"));
    EXPECT_EQ(stored(KJPreferenceKey::autoID), kit::Value(2001));
    EXPECT_EQ(stored(KJPreferenceKey::userID), kit::Value("u-77"));
    EXPECT_EQ(stored(KJPreferenceKey::autoId), kit::Value(2001));
}

// The plain container only on a screen mode of exactly 640×1136 pixels.
TEST_F(LoginScreenTest, ScreenModeRule) {
    struct Case {
        QSize mode;
        const char* identifier;
    };
    const Case cases[] = {
        {{640, 1136}, "KJMainViewController"},   {{750, 1334}, "KJMainViewController4"},
        {{640, 960}, "KJMainViewController4"},   {{1136, 640}, "KJMainViewController4"},
        {{1242, 2208}, "KJMainViewController4"}, {{}, "KJMainViewController4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sceneForScreenMode(SceneId::KJMainViewController, c.mode),
                  QString::fromLatin1(c.identifier));

    for (const Case& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(c.identifier);
        kit::Screen::setCurrentMode(c.mode);
        server().on(servicePath("login.do"), ScriptedResponse::json(loginAnswer("1", "1", "4")));
        server().on(servicePath("queryAutoSummaryById.do"),
                    ScriptedResponse::json(lookupAnswer("1", "4")));
        auto login = showLogin();
        logIn(*login);
        ASSERT_TRUE(waitUntil([&] { return topScreen() != login; }));
        EXPECT_EQ(topScreen()->storyboardIdentifier(), QString::fromLatin1(c.identifier));
    }
}

// The information buttons show their alert and change nothing; the return key closes the
// keyboard; the bar stays hidden on this screen.
TEST_F(LoginScreenTest, InformationButtonsAndReturnKey) {
    auto login = showLogin();
    EXPECT_TRUE(m_navigation->isNavigationBarHidden());
    login->view()->findChild<kit::Button*>(QStringLiteral("registerButton"))->tap();
    login->view()->findChild<kit::Button*>(QStringLiteral("forgetButton"))->tap();
    ASSERT_EQ(alerts().size(), 2u);
    EXPECT_EQ(alerts()[0].title, kTitle);
    EXPECT_EQ(alerts()[0].message, QStringLiteral("用户注册请联系销售人员或登录网站"));
    EXPECT_EQ(alerts()[1].title, kTitle);
    EXPECT_EQ(alerts()[1].message, QStringLiteral("忘记用户名或密码请联系销售人员或登录网站"));
    EXPECT_EQ(server().requestCount(), 0);
    EXPECT_TRUE(stored(KJPreferenceKey::name).isNothing());

    window().show();
    window().activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window().isActiveWindow(); }));
    login->phoneTxt()->becomeFirstResponder();
    EXPECT_TRUE(login->phoneTxt()->isFirstResponder());
    EXPECT_TRUE(login->phoneTxt()->pressReturn());
    EXPECT_FALSE(login->phoneTxt()->isFirstResponder());
}

} // namespace

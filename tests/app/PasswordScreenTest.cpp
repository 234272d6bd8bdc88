// The password change, opened from the about box as the user opens it: the local checks in
// order with their focus, the input limit, the change on the wire, the answers, the session's and
// the remembered password after a change, the inert tags, the generic answer handler that never
// ends the application, and the way back to the about box.

#include "tests/support/AppFixture.h"

#include "app/KJLoginViewController.h"
#include "app/KJUpdatePasswordViewController.h"
#include "app/PopupShow.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"
#include "service/KJUTilePrject.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>

namespace {

using testing_support::ScriptedResponse;

const QString kRemembered = QStringLiteral("old-pass");

QByteArray passwordAnswer(const QByteArray& typedObject) {
    return R"({"resultTypper":{"objectType":9,"typedObject":)" + typedObject + "}}";
}

class PasswordScreenTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Logged in as "driver" with the remember switch: the password is in the secret store.
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("stored-name"),
                                               KJPreferenceKey::name);
        KJUTilePrject::saveDataToUserDefaulter(kRemembered, KJPreferenceKey::password);
        appDelegate().setUserName(QStringLiteral("driver"));
        auto root = std::make_shared<kit::ViewController>();
        showInNavigation(root);
        // Focus needs the active window.
        window().show();
        window().activateWindow();
        EXPECT_TRUE(waitUntil([&] { return window().isActiveWindow(); }));
    }

    // The about box with its button, and the password screen its button presents.
    std::shared_ptr<KJUpdatePasswordViewController> openFromAboutBox() {
        m_about = PopupShow::loadAboutBox();
        PopupShow::showWithContentView(m_about, kit::Animated::Yes);
        settle();
        auto* button = kit::viewWithTag<kit::Button>(m_about, PopupShow::kChangePasswordButtonTag);
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->tap();
        settle();
        auto screen = std::dynamic_pointer_cast<KJUpdatePasswordViewController>(presented());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // The screen presented over the popup, if any.
    static std::shared_ptr<kit::ViewController> presented() {
        auto root = kit::ModalPopup::shared().rootViewController();
        return root ? root->presentedViewController() : nullptr;
    }

    static void fill(KJUpdatePasswordViewController& screen, const QString& old,
                     const QString& fresh, const QString& again) {
        screen.oldPassword()->setText(old);
        screen.nPassword()->setText(fresh);
        screen.againPassword()->setText(again);
    }
    static kit::TextField* focused(KJUpdatePasswordViewController& screen) {
        for (kit::TextField* field :
             {screen.oldPassword(), screen.nPassword(), screen.againPassword()})
            if (field->isFirstResponder())
                return field;
        return nullptr;
    }
    // Commits and waits for the answer to be handled (an alert, or the answer's quiet path).
    void commitAndWait(KJUpdatePasswordViewController& screen, int requestsBefore) {
        screen.commitButton()->tap();
        ASSERT_TRUE(
            waitUntil([&] { return requestsFor("modifyUserPassword.do") > requestsBefore; }));
        ASSERT_TRUE(waitUntil(testing_support::engineIdle));
        settle();
    }

    // The about box's button again: a new password screen over the same about box.
    std::shared_ptr<KJUpdatePasswordViewController> reopen() {
        kit::viewWithTag<kit::Button>(m_about, PopupShow::kChangePasswordButtonTag)->tap();
        settle();
        return std::dynamic_pointer_cast<KJUpdatePasswordViewController>(presented());
    }

    QPointer<QWidget> m_about;
};

TEST_F(PasswordScreenTest, ChecksInOrderWithTheirFocusAndSendNothing) {
    struct Case {
        const char* name;
        QString old, fresh, again;
        bool remembered;
        const char* message;
        int field; // 0 old, 1 new, 2 again
    };
    const Case cases[] = {
        {"all empty", "", "", "", true, "请输入旧密码！", 0},
        {"old empty, new filled", "", "n", "n", true, "请输入旧密码！", 0},
        {"wrong old", "old-pas", "n", "n", true, "输入的旧密码不正确，请重新输入！", 0},
        {"old with a trailing space", "old-pass ", "n", "n", true,
         "输入的旧密码不正确，请重新输入！", 0},
        {"nothing remembered", "old-pass", "n", "n", false, "输入的旧密码不正确，请重新输入！", 0},
        {"new empty", "old-pass", "", "x", true, "请输入新密码！", 1},
        {"confirmation empty", "old-pass", "new-pass", "", true, "请输入确认密码密码！", 2},
        {"last character differs", "old-pass", "new-pass1", "new-pass2", true,
         "两次密码输入不一致，请重新输入！", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KJUTilePrject::saveDataToUserDefaulter(
            c.remembered ? kit::Value(kRemembered) : kit::Value(), KJPreferenceKey::password);
        auto screen = openFromAboutBox();
        ASSERT_TRUE(screen);
        fill(*screen, c.old, c.fresh, c.again);
        clearAlerts();
        screen->commitButton()->tap();
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].title, QStringLiteral("提示"));
        EXPECT_EQ(alerts()[0].message, QString::fromUtf8(c.message));
        EXPECT_EQ(alerts()[0].buttons, QStringList{QStringLiteral("确定")});
        kit::TextField* expected[] = {screen->oldPassword(), screen->nPassword(),
                                      screen->againPassword()};
        EXPECT_EQ(focused(*screen), expected[c.field]);
        EXPECT_TRUE(waitUntil(testing_support::engineIdle));
        EXPECT_EQ(requestsFor("modifyUserPassword.do"), 0);
        EXPECT_EQ(presented(), screen);
        kit::AlertView::dismissAll();
        kit::ModalPopup::shared().hide(kit::Animated::No);
        screen->dismissViewController(kit::Animated::No);
        settle();
    }
}

TEST_F(PasswordScreenTest, ChangeGoesOutWithTheSessionUserAndBothPasswords) {
    server().on(servicePath("modifyUserPassword.do"),
                ScriptedResponse::json(passwordAnswer(R"({"resultCode":3})")));
    auto screen = openFromAboutBox();
    ASSERT_TRUE(screen);
    // Spaces are characters: a new password of blanks is sent as it stands.
    fill(*screen, kRemembered, QStringLiteral("  "), QStringLiteral("  "));
    commitAndWait(*screen, 0);

    const auto request = server().lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, servicePath("modifyUserPassword.do"));
    EXPECT_EQ(request.queryKeys(),
              (QStringList{"requetType", "requestApi", "deviceType", "date",
                           "loginCtxtInfo.userName", "loginCtxtInfo.useroldPassword",
                           "loginCtxtInfo.userPassword", "loginCtxtInfo.newUserPassword"}));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userName"), QStringLiteral("driver"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.useroldPassword"), kRemembered);
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userPassword"), kRemembered);
    EXPECT_EQ(request.queryValue("loginCtxtInfo.newUserPassword"), QStringLiteral("  "));
    EXPECT_EQ(request.queryValue("requestApi"), QStringLiteral("modifyUserPassword.do"));
    // No overlay, no alert for a code that is neither "1" nor "2"; the screen stays.
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(presented(), screen);
}

TEST_F(PasswordScreenTest, AnswersByResultCode) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        const char* message; // nullptr: no alert
        bool closes;
    };
    const Case cases[] = {
        {"refused", ScriptedResponse::json(passwordAnswer(R"({"resultCode":"2"})")), "执行失败！",
         false},
        {"changed, number", ScriptedResponse::json(passwordAnswer(R"({"resultCode":1})")),
         "修改成功！", true},
        {"changed, text",
         ScriptedResponse::json(passwordAnswer(R"({"resultCode":"1","resultDetailsCode":"5"})")),
         "修改成功！", true},
        {"other code", ScriptedResponse::json(passwordAnswer(R"({"resultCode":"20"})")), nullptr,
         false},
        {"no typed object", ScriptedResponse::json(R"({"statusCode":"200"})"), nullptr, false},
        {"not JSON", ScriptedResponse::text("<html>busy</html>"), nullptr, false},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KJUTilePrject::saveDataToUserDefaulter(kRemembered, KJPreferenceKey::password);
        appDelegate().setUserPassWord(QString());
        server().once(servicePath("modifyUserPassword.do"), c.response);
        auto screen = openFromAboutBox();
        ASSERT_TRUE(screen);
        fill(*screen, kRemembered, QStringLiteral("new-pass"), QStringLiteral("new-pass"));
        clearAlerts();
        commitAndWait(*screen, sent++);
        if (c.message) {
            ASSERT_EQ(alerts().size(), 1u);
            EXPECT_EQ(alerts()[0].title, QStringLiteral("温馨提示"));
            EXPECT_EQ(alerts()[0].message, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(alerts().empty());
        }
        EXPECT_EQ(presented() == nullptr, c.closes);
        // The fields keep their texts when the screen stays.
        if (!c.closes) {
            EXPECT_EQ(screen->nPassword()->text(), QStringLiteral("new-pass"));
        }
        // Only a change the service made changes the remembered password.
        EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::password).description(),
                  c.closes ? QStringLiteral("new-pass") : kRemembered);
        kit::AlertView::dismissAll();
        if (auto still = presented())
            still->dismissViewController(kit::Animated::No);
        kit::ModalPopup::shared().hide(kit::Animated::No);
        settle();
    }
    // Nothing of it reached the preferences file.
    EXPECT_TRUE(kit::Preferences::standard().object(KJPreferenceKey::password).isNothing());
}

// After a change the service made, the old password is the new one: a second change in the same
// run is refused with the password it replaced and sent with the new one.
TEST_F(PasswordScreenTest, SecondChangeInTheSameRunIsCheckedAgainstTheNewPassword) {
    server().on(servicePath("modifyUserPassword.do"),
                ScriptedResponse::json(passwordAnswer(R"({"resultCode":"1"})")));
    auto first = openFromAboutBox();
    ASSERT_TRUE(first);
    fill(*first, kRemembered, QStringLiteral("new-pass"), QStringLiteral("new-pass"));
    commitAndWait(*first, 0);
    ASSERT_EQ(alertMessages(), QStringList{QStringLiteral("修改成功！")});
    kit::AlertView::dismissAll();
    ASSERT_EQ(presented(), nullptr);
    // The about box is still there underneath.
    EXPECT_TRUE(kit::ModalPopup::shared().isShowing());

    clearAlerts();
    auto second = reopen();
    ASSERT_TRUE(second);
    fill(*second, kRemembered, QStringLiteral("newer"), QStringLiteral("newer"));
    second->commitButton()->tap();
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("输入的旧密码不正确，请重新输入！")});
    kit::AlertView::dismissAll();
    clearAlerts();
    fill(*second, QStringLiteral("new-pass"), QStringLiteral("newer"), QStringLiteral("newer"));
    commitAndWait(*second, 1);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("修改成功！")});
    const auto request = server().lastRequest();
    EXPECT_EQ(request.queryValue("loginCtxtInfo.useroldPassword"), QStringLiteral("new-pass"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userPassword"), QStringLiteral("new-pass"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.newUserPassword"), QStringLiteral("newer"));
    EXPECT_EQ(appDelegate().userPassWord(), QStringLiteral("newer"));
}

// A change the service made becomes the session's password and replaces a remembered one; with
// none remembered (a login with "记住密码" off) nothing is written. The password taken is the one
// the change sent, though the fields were typed over while it was on its way.
TEST_F(PasswordScreenTest, AChangeIsTheSessionsPasswordAndReplacesOnlyARememberedOne) {
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "remembered" : "not remembered");
        server().once(servicePath("modifyUserPassword.do"),
                      ScriptedResponse::delayed(std::chrono::milliseconds(200),
                                                passwordAnswer(R"({"resultCode":1})")));
        appDelegate().setUserPassWord(QStringLiteral("session-pass"));
        KJUTilePrject::saveDataToUserDefaulter(
            remembered ? kit::Value(QStringLiteral("session-pass")) : kit::Value(),
            KJPreferenceKey::password);
        auto screen = openFromAboutBox();
        ASSERT_TRUE(screen);
        clearAlerts();
        fill(*screen, QStringLiteral("session-pass"), QStringLiteral("sent-pass"),
             QStringLiteral("sent-pass"));
        screen->commitButton()->tap();
        fill(*screen, QStringLiteral("session-pass"), QStringLiteral("typed-later"),
             QStringLiteral("typed-later"));
        ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("修改成功！")});

        EXPECT_EQ(appDelegate().userPassWord(), QStringLiteral("sent-pass"));
        const kit::Value stored = KJUTilePrject::receiveValueForKey(KJPreferenceKey::password);
        if (remembered)
            EXPECT_EQ(stored, kit::Value(QStringLiteral("sent-pass")));
        else
            EXPECT_TRUE(stored.isNothing()) << stored.description().toStdString();
        // The data folder holds the new password only when it is remembered, and never the
        // replaced one.
        kit::Preferences::standard().synchronize();
        const QDir folder(dataDirectory());
        QStringList holdingTheNewPassword;
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray data = file.readAll();
            EXPECT_FALSE(data.contains("session-pass")) << name.toStdString();
            EXPECT_FALSE(data.contains("typed-later")) << name.toStdString();
            if (data.contains("sent-pass"))
                holdingTheNewPassword << name;
        }
        EXPECT_EQ(holdingTheNewPassword,
                  remembered ? QStringList{QStringLiteral("secrets.json")} : QStringList());
        kit::AlertView::dismissAll();
        kit::ModalPopup::shared().hide(kit::Animated::No);
        settle();
    }
}

// The old password is the session's: after a login with "记住密码" on and then one with it off
// (which remembers no password), the password of the second login sends the change, with it as
// the old password, and any other is refused.
TEST_F(PasswordScreenTest, OldPasswordIsTheSessionsAfterALoginWithoutRemembering) {
    server().on(servicePath("login.do"),
                ScriptedResponse::json(R"({"resultTypper":{"objectType":1,"typedObject":)"
                                       R"({"resultCode":1,"resultDetailsCode":4}}})"));
    server().on(servicePath("modifyUserPassword.do"),
                ScriptedResponse::json(passwordAnswer(R"({"resultCode":3})")));
    auto login = instantiate<KJLoginViewController>(QStringLiteral("KJLoginViewController"));
    ASSERT_TRUE(login);
    showInNavigation(login);
    int logins = 0;
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembering" : "not remembering");
        login->nameField()->setText(QStringLiteral("driver"));
        login->passwordField()->setText(remember ? QStringLiteral("first-pass")
                                                 : QStringLiteral("second-pass"));
        login->phoneTxt()->setText(QStringLiteral("13800138000"));
        if (login->remeberBtn()->isSelected() != remember)
            login->rememberUserNameAndPassword();
        login->loginClick();
        ASSERT_TRUE(waitUntil([&] { return requestsFor("login.do") == logins + 1; }));
        ++logins;
        // The answer has been taken once the session holds the login's password.
        ASSERT_TRUE(waitUntil(
            [&] { return appDelegate().userPassWord() == login->passwordField()->text(); }));
        ASSERT_TRUE(waitUntil(testing_support::engineIdle));
        clock().runPending();
    }
    ASSERT_TRUE(stored(KJPreferenceKey::password).isNothing()) << "nothing remembered";
    settle();

    auto screen = openFromAboutBox();
    ASSERT_TRUE(screen);
    for (const QString& wrong : {QStringLiteral("first-pass"), kRemembered}) {
        clearAlerts();
        kit::AlertView::dismissAll();
        fill(*screen, wrong, QStringLiteral("new-pass"), QStringLiteral("new-pass"));
        screen->commitButton()->tap();
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("输入的旧密码不正确，请重新输入！")});
    }
    EXPECT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(requestsFor("modifyUserPassword.do"), 0);

    kit::AlertView::dismissAll();
    clearAlerts();
    fill(*screen, QStringLiteral("second-pass"), QStringLiteral("new-pass"),
         QStringLiteral("new-pass"));
    commitAndWait(*screen, 0);
    EXPECT_TRUE(alerts().empty());
    const auto request = server().lastRequest();
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userName"), QStringLiteral("driver"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.useroldPassword"), QStringLiteral("second-pass"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userPassword"), QStringLiteral("second-pass"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.newUserPassword"), QStringLiteral("new-pass"));

    // The session's password stays in memory.
    kit::Preferences::standard().synchronize();
    const QDir folder(dataDirectory());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_FALSE(file.readAll().contains("second-pass")) << name.toStdString();
    }
}

TEST_F(PasswordScreenTest, TransferFailureLeavesOnlyTheDispatchersAlert) {
    server().on(servicePath("modifyUserPassword.do"), ScriptedResponse::json("{}", 503));
    auto screen = openFromAboutBox();
    ASSERT_TRUE(screen);
    fill(*screen, kRemembered, QStringLiteral("new-pass"), QStringLiteral("new-pass"));
    commitAndWait(*screen, 0);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(presented(), screen);
}

TEST_F(PasswordScreenTest, InertTagsDoNothingAndCancelReturnsToTheAboutBox) {
    auto screen = openFromAboutBox();
    ASSERT_TRUE(screen);

    // A commit button tagged 1 checks, shows and sends nothing, even with empty fields.
    kit::setTag(screen->commitButton(), KJUpdatePasswordViewController::kInertCommitTag);
    screen->commitButton()->tap();
    EXPECT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(requestsFor("modifyUserPassword.do"), 0);

    // A cancel button tagged 0 does not close the screen.
    kit::setTag(screen->cancelButton(), KJUpdatePasswordViewController::kInertCancelTag);
    screen->cancelButton()->tap();
    settle();
    EXPECT_EQ(presented(), screen);

    // The form's own cancel button closes it; the about box shows again.
    kit::setTag(screen->cancelButton(), 101);
    screen->cancelButton()->tap();
    settle();
    EXPECT_EQ(presented(), nullptr);
    EXPECT_TRUE(kit::ModalPopup::shared().isShowing());
    EXPECT_EQ(kit::ModalPopup::shared().content(), m_about);
    EXPECT_TRUE(m_about->isVisible());
}

TEST_F(PasswordScreenTest, InputLimitOfTwentyCharacters) {
    auto screen = openFromAboutBox();
    ASSERT_TRUE(screen);
    const QString twenty(20, QLatin1Char('a'));
    const QString paste(25, QLatin1Char('p'));

    for (kit::TextField* field :
         {screen->oldPassword(), screen->nPassword(), screen->againPassword()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setText(QString());
        field->becomeFirstResponder();
        // Typing stops at 20.
        EXPECT_EQ(field->typeText(twenty + QStringLiteral("b")), 20);
        EXPECT_EQ(field->text(), twenty);
        // Deleting always works.
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(field, &backspace);
        EXPECT_EQ(field->text().size(), 19);
        // A paste into a field of fewer than 20 characters is taken whole.
        QApplication::clipboard()->setText(QStringLiteral("xyz"));
        QKeyEvent pasteKey(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(field, &pasteKey);
        EXPECT_EQ(field->text().size(), 22);
        // Full: nothing more, but a deletion.
        QApplication::sendEvent(field, &pasteKey);
        EXPECT_EQ(field->text().size(), 22);
        QApplication::sendEvent(field, &backspace);
        EXPECT_EQ(field->text().size(), 21);
        // A 25-character paste into an empty field.
        field->setText(QString());
        QApplication::clipboard()->setText(paste);
        QApplication::sendEvent(field, &pasteKey);
        EXPECT_EQ(field->text(), paste);
    }
}

TEST_F(PasswordScreenTest, GenericAnswerHandlerNeverEndsTheApplication) {
    struct Case {
        const char* name;
        QByteArray answer;
        const char* message; // nullptr: nothing shown
    };
    const Case cases[] = {
        {"refused",
         R"({"currentRequestURL":"modifyUserPassword.do","resultTypper":{"typedObject":{"resultCode":2}}})",
         "执行失败！"},
        {"changed",
         R"({"currentRequestURL":"modifyUserPassword.do","resultTypper":{"typedObject":{"resultCode":"1","resultDetailsCode":4}}})",
         "修改成功！"},
        {"not found",
         R"({"currentRequestURL":"modifyUserPassword.do","resultTypper":{"typedObject":{"resultCode":1,"resultDetailsCode":"5"}}})",
         "没找到相应的信息！"},
        {"details 20",
         R"({"currentRequestURL":"modifyUserPassword.do","resultTypper":{"typedObject":{"resultCode":1,"resultDetailsCode":20}}})",
         nullptr},
        {"another action",
         R"({"currentRequestURL":"login.do","resultTypper":{"typedObject":{"resultCode":2}}})",
         nullptr},
    };
    auto screen = openFromAboutBox();
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAlerts();
        screen->receivesTheReturnedData(kit::Value::fromJson(c.answer));
        if (c.message) {
            ASSERT_EQ(alerts().size(), 1u);
            EXPECT_EQ(alerts()[0].title, QStringLiteral("温馨提示"));
            EXPECT_EQ(alerts()[0].message, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(alerts().empty());
        }
        // It only shows: the screen stays either way.
        EXPECT_EQ(presented(), screen);
        kit::AlertView::dismissAll();
    }
}

} // namespace

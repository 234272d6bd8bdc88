#include "app/KJUpdatePasswordViewController.h"

#include "app/KJAppDelegate.h"

#include "kit/foundation/Log.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "service/VKResponse.h"

namespace {

// The local checks' alerts, and the service's answers'.
const QString kCheckTitle = QStringLiteral("提示");
const QString kAnswerTitle = QStringLiteral("温馨提示");

const QString kPasswordAction = QStringLiteral("modifyUserPassword.do");

} // namespace

KJUpdatePasswordViewController::KJUpdatePasswordViewController() {
    useForm(m_ui);
}

KJUpdatePasswordViewController::~KJUpdatePasswordViewController() = default;

// The storyboard's part: the commit and cancel actions, each given its button.
void KJUpdatePasswordViewController::loadView() {
    DZBaseViewController::loadView();
    connectAction(m_ui.commitButton, &KJUpdatePasswordViewController::commitUpdatePassword,
                  m_ui.commitButton);
    connectAction(m_ui.cancelButton, &KJUpdatePasswordViewController::cancleBtnClick,
                  m_ui.cancelButton);
}

// Load

// Neither the base screen's load nor anything else: the screen keeps no navigation bar.
void KJUpdatePasswordViewController::viewDidLoad() {
    const std::shared_ptr<kit::TextFieldDelegate> delegate(shared_from_this(), this);
    for (kit::TextField* field : {m_ui.oldPassword, m_ui.nPassword, m_ui.againPassword})
        field->setDelegate(delegate);
}

// Actions

void KJUpdatePasswordViewController::commitUpdatePassword(kit::Button* sender) {
    // The record takes the stored user name and the remembered password as it is made; the
    // session's user name and password replace them (a login with "记住密码" off remembers no
    // password).
    KJUpdatePasswordRequest record;
    if (auto delegate = KJAppDelegate::appDelegate()) {
        record.setLoginCtxtInfo_userName(delegate->userName());
        if (!delegate->userPassWord().isNull())
            record.setLoginCtxtInfo_useroldPassword(delegate->userPassWord());
    }
    record.setLoginCtxtInfo_userPassword(m_ui.oldPassword->text());
    record.setLoginCtxtInfo_newUserPassword(m_ui.nPassword->text());

    if (sender && sender->tag() == kInertCommitTag)
        return;

    // Empty means no characters at all: a password of spaces is checked as it stands. Without a
    // session or remembered password the old one can never match.
    const kit::Value current = record.loginCtxtInfo_useroldPassword();
    if (m_ui.oldPassword->text().isEmpty())
        return refuse(m_ui.oldPassword, QStringLiteral("请输入旧密码！"));
    if (current.isNothing() || current.description() != m_ui.oldPassword->text())
        return refuse(m_ui.oldPassword, QStringLiteral("输入的旧密码不正确，请重新输入！"));
    if (m_ui.nPassword->text().isEmpty())
        return refuse(m_ui.nPassword, QStringLiteral("请输入新密码！"));
    if (m_ui.againPassword->text().isEmpty())
        return refuse(m_ui.againPassword, QStringLiteral("请输入确认密码密码！"));
    if (m_ui.nPassword->text() != m_ui.againPassword->text())
        return refuse(m_ui.againPassword, QStringLiteral("两次密码输入不一致，请重新输入！"));

    VKRequest::shareInstance().requestWithParamter(
        record, nullptr,
        keepingCallback(&KJUpdatePasswordViewController::commitUpdatePasswordRequestFinish,
                        m_ui.nPassword->text()),
        keepingCallback(&KJUpdatePasswordViewController::commitUpdatePasswordRequestFaile));
}

void KJUpdatePasswordViewController::cancleBtnClick(kit::Button* sender) {
    if (sender && sender->tag() == kInertCancelTag)
        return;
    dismissViewController(kit::Animated::Yes);
}

// Counted in UTF-16 units, as the field's text is.
bool KJUpdatePasswordViewController::textFieldShouldChangeCharacters(kit::TextField& field, int,
                                                                     int,
                                                                     const QString& replacement) {
    return !(field.text().size() >= kMaxPasswordLength && !replacement.isEmpty());
}

// The service now knows only the new password: the session's and a remembered one follow it, so
// that the next check and the next start's login use it. Nothing is remembered when nothing was.
void KJUpdatePasswordViewController::keepChangedPassword(const QString& newPassword) {
    if (auto delegate = KJAppDelegate::appDelegate())
        delegate->setUserPassWord(newPassword);
    if (!KJUTilePrject::receiveValueForKey(KJPreferenceKey::password).isNothing())
        KJUTilePrject::saveDataToUserDefaulter(newPassword, KJPreferenceKey::password);
}

void KJUpdatePasswordViewController::refuse(kit::TextField* field, const QString& message) {
    field->becomeFirstResponder();
    KJUTilePrject::showAlertView(kCheckTitle, message);
}

// Answers

void KJUpdatePasswordViewController::commitUpdatePasswordRequestFinish(const QString& newPassword,
                                                                       const kit::Value& answer) {
    const auto outcome = VKResponse::textResultCode(answer);
    if (outcome == VKResponse::Outcome::Failure) {
        KJUTilePrject::showAlertView(kAnswerTitle, QStringLiteral("执行失败！"));
    } else if (outcome == VKResponse::Outcome::Success) {
        keepChangedPassword(newPassword);
        KJUTilePrject::showAlertView(kAnswerTitle, QStringLiteral("修改成功！"));
        dismissViewController(kit::Animated::Yes);
    }
}

void KJUpdatePasswordViewController::commitUpdatePasswordRequestFaile(const VKError&) {}

void KJUpdatePasswordViewController::receivesTheReturnedData(const kit::Value& answer) {
    if (VKResponse::currentRequestURL(answer).description() != kPasswordAction)
        return;
    const QString details = VKResponse::typedObject(answer)["resultDetailsCode"].description();
    const auto outcome = VKResponse::textResultCode(answer);
    if (outcome == VKResponse::Outcome::Failure) {
        KJUTilePrject::showAlertView(kAnswerTitle, QStringLiteral("执行失败！"));
    } else if (outcome == VKResponse::Outcome::Success) {
        if (details == QLatin1String("4"))
            KJUTilePrject::showAlertView(kAnswerTitle, QStringLiteral("修改成功！"));
        else if (details == QLatin1String("5"))
            KJUTilePrject::showAlertView(kAnswerTitle, QStringLiteral("没找到相应的信息！"));
        else if (details == QLatin1String("20"))
            // An answer never ends the application.
            qCWarning(lcApp).noquote() << "password change answered resultDetailsCode 20; ignored";
    }
}

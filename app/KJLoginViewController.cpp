/*
 * Signs the user in and opens the tab container. Load fills the fields from the store when the
 * remember flag is set. A login checks that name, password and phone are filled, stores them and
 * sends a record carrying name and password. A successful answer hands the credentials to the app
 * delegate, stores the vehicle and user ids, and starts a vehicle lookup. The lookup's answer
 * stores the vehicle's details when it succeeds and pushes the tab container in either case. A
 * transfer failure of either request only hides its overlay.
 */
#include "app/KJLoginViewController.h"

#include "app/AppNames.h"
#include "app/KJAppDelegate.h"

#include "kit/components/ProgressHud.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "service/VKResponse.h"

namespace {

const QString kAlertTitle = QStringLiteral("温馨提示");

} // namespace

KJLoginViewController::KJLoginViewController() {
    useForm(m_ui);
}

KJLoginViewController::~KJLoginViewController() = default;

// The form's part: the controls' actions and the fields' delegate. Every action reaches
// the screen through a weak reference, so a control that outlives the screen does nothing.
void KJLoginViewController::loadView() {
    DZBaseViewController::loadView();
    connectAction(m_ui.remeberBtn, &KJLoginViewController::rememberUserNameAndPassword);
    connectAction(m_ui.loginButton, &KJLoginViewController::loginClick);
    connectAction(m_ui.registerButton, &KJLoginViewController::resgist);
    connectAction(m_ui.forgetButton, &KJLoginViewController::forgetUserName);

    // The aliasing constructor shares the screen's own ownership while pointing at its delegate
    // interface, so each field that holds it keeps the screen alive.
    const std::shared_ptr<kit::TextFieldDelegate> delegate(shared_from_this(), this);
    for (kit::TextField* field : {m_ui.nameField, m_ui.passwordField, m_ui.phoneTxt})
        field->setDelegate(delegate);
}

// Load

void KJLoginViewController::viewDidLoad() {
    DZBaseViewController::viewDidLoad();

    // The stored remember flag decides whether the saved credentials come back or every field
    // starts empty.
    const bool remember = KJUTilePrject::boolForKey(KJPreferenceKey::isSelected);
    if (remember) {
        const kit::Value password = KJUTilePrject::receiveValueForKey(KJPreferenceKey::password);
        // A missing password becomes empty text, while a missing name or phone leaves the field as
        // the form set it.
        m_ui.passwordField->setText(password.isNothing() ? QString() : password.description());
        const kit::Value name = KJUTilePrject::receiveValueForKey(KJPreferenceKey::name);
        if (!name.isNothing())
            m_ui.nameField->setText(name.description());
        const kit::Value phone = KJUTilePrject::receiveValueForKey(KJPreferenceKey::phone);
        if (!phone.isNothing())
            m_ui.phoneTxt->setText(phone.description());
        m_ui.remeberBtn->setSelected(true);
    } else {
        m_ui.nameField->setText(QString());
        m_ui.passwordField->setText(QString());
        m_ui.phoneTxt->setText(QString());
        m_ui.remeberBtn->setSelected(false);
    }
}

void KJLoginViewController::viewWillAppear(kit::Animated animated) {
    DZBaseViewController::viewWillAppear(animated);
    // Hidden without animation on every appearance, so coming back to this screen hides the bar
    // again.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

// Actions

void KJLoginViewController::rememberUserNameAndPassword() {
    m_ui.remeberBtn->setSelected(!m_ui.remeberBtn->isSelected());
    // Straight into the store, written out with the next write-behind.
    KJUTilePrject::setBool(m_ui.remeberBtn->isSelected(), KJPreferenceKey::isSelected);
}

void KJLoginViewController::loginClick() {
    kit::endEditing(view());

    // Empty means no characters at all: a name of spaces is sent as it stands.
    if (m_ui.nameField->text().isEmpty()) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("用户名不能为空"));
        return;
    }
    if (m_ui.passwordField->text().isEmpty()) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("密码不能为空"));
        return;
    }
    if (m_ui.phoneTxt->text().isEmpty()) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("手机号不能为空"));
        return;
    }

    // The overlay goes to both answers through a guarded pointer, so an overlay already destroyed
    // is simply not hidden.
    QPointer<kit::ProgressHud> hud = kit::ProgressHud::showHUDAddedTo(view(), kit::Animated::Yes);
    hud->setLabelText(QStringLiteral("正在登录..."));

    // Name and phone are stored before any answer, so they stay stored even when the login is
    // refused.
    KJUTilePrject::saveDataToUserDefaulter(m_ui.nameField->text(), KJPreferenceKey::name);
    KJUTilePrject::saveDataToUserDefaulter(m_ui.phoneTxt->text(), KJPreferenceKey::phone);
    // With the switch off, nothing is remembered: an earlier password is erased.
    KJUTilePrject::saveDataToUserDefaulter(
        m_ui.remeberBtn->isSelected() ? kit::Value(m_ui.passwordField->text()) : kit::Value(),
        KJPreferenceKey::password);

    // The phone number is only checked and stored: the record carries password and name alone.
    VKLoginRequest record;
    record.setLoginCtxtInfo_userPassword(m_ui.passwordField->text());
    record.setLoginCtxtInfo_userName(m_ui.nameField->text());

    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&KJLoginViewController::loginClickRequestFinish, hud),
        keepingCallback(&KJLoginViewController::loginClickRequestFaile, hud));
}

// The id is stored here under autoId, apart from the autoID key the login answer writes.
void KJLoginViewController::requestCarDetailWithAutoID(const kit::Value& autoID) {
    VKAutoIDSearchDataRequest record;
    record.setVehicleCtxtInfo_autoID(autoID);
    KJUTilePrject::saveDataToUserDefaulter(autoID, KJPreferenceKey::autoId);

    VKRequest::shareInstance().requestWithParamter(
        record, nullptr,
        keepingCallback(&KJLoginViewController::requestCarDetailWithAutoIDRequestFinish),
        keepingCallback(&KJLoginViewController::requestCarDetailWithAutoIDRequestFaile));
}

void KJLoginViewController::resgist() {
    KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("用户注册请联系销售人员或登录网站"));
}

void KJLoginViewController::forgetUserName() {
    KJUTilePrject::showAlertView(kAlertTitle,
                                 QStringLiteral("忘记用户名或密码请联系销售人员或登录网站"));
}

bool KJLoginViewController::textFieldShouldReturn(kit::TextField&) {
    kit::endEditing(view());
    return true;
}

// Answers

void KJLoginViewController::loginClickRequestFinish(kit::ProgressHud* hud,
                                                    const kit::Value& answer) {
    if (hud)
        hud->hide(kit::Animated::Yes);

    // A refused login only alerts, and the screen stays as it is for another try.
    if (!VKResponse::isLoginSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("用户名密码错误"));
        return;
    }

    // The credentials reach the app delegate only when one exists; the rest of the answer runs
    // either way.
    if (auto delegate = KJAppDelegate::appDelegate()) {
        delegate->setUserName(m_ui.nameField->text());
        delegate->setUserPassWord(m_ui.passwordField->text());
    }

    // Only a text or a number is a vehicle id: a lookup for anything else could never be sent,
    // and its overlay would stay up for good.
    const kit::Value typedObject = VKResponse::typedObject(answer);
    const kit::Value autoID = VKResponse::loginVehicleId(answer);
    // With no vehicle id the first overlay is already hidden, no lookup starts and the screen
    // stays.
    if (autoID.isNothing())
        return;
    KJUTilePrject::saveDataToUserDefaulter(autoID, KJPreferenceKey::autoID);
    KJUTilePrject::saveDataToUserDefaulter(typedObject["userId"], KJPreferenceKey::userID);
    // Kept as a member so that either lookup answer can hide it.
    m_hudGetVehicleInfo = kit::ProgressHud::showHUDAddedTo(view(), kit::Animated::Yes);
    m_hudGetVehicleInfo->setLabelText(QStringLiteral("正在获取车辆信息..."));
    requestCarDetailWithAutoID(autoID);
}

// A transfer failure shows no alert, only the overlay goes.
void KJLoginViewController::loginClickRequestFaile(kit::ProgressHud* hud, const VKError&) {
    if (hud)
        hud->hide(kit::Animated::Yes);
}

void KJLoginViewController::requestCarDetailWithAutoIDRequestFinish(const kit::Value& answer) {
    if (m_hudGetVehicleInfo)
        m_hudGetVehicleInfo->hide(kit::Animated::Yes);

    // A lookup the server refuses stores nothing new but still leads on to the tab container.
    if (VKResponse::isLookupSuccess(answer)) {
        const kit::Value typedObject = VKResponse::typedObject(answer);
        KJUTilePrject::saveDataToUserDefaulter(typedObject["autoLicense"],
                                               KJPreferenceKey::mobileAutoId);
        KJUTilePrject::saveDataToUserDefaulter(typedObject["simCode"], KJPreferenceKey::simCode);
        KJUTilePrject::saveDataToUserDefaulter(typedObject["terminalPID"],
                                               KJPreferenceKey::devicePID);
    }
    pushMainViewController();
}

// A transfer failure hides the overlay and pushes nothing, so the user stays signed in on this
// screen.
void KJLoginViewController::requestCarDetailWithAutoIDRequestFaile(const VKError&) {
    if (m_hudGetVehicleInfo)
        m_hudGetVehicleInfo->hide(kit::Animated::Yes);
}

void KJLoginViewController::pushMainViewController() {
    // The container's scene is chosen for the current screen mode, so each mode can have its own
    // layout.
    const QString identifier =
        sceneForScreenMode(SceneId::KJMainViewController, kit::Screen::currentMode());
    auto container = instantiate<kit::ViewController>(identifier);
    auto navigation = navigationController();
    // Without a scene or a navigation stack the push is logged and dropped, and the screen stays.
    if (!container || !navigation) {
        qCWarning(lcApp).noquote() << "cannot open the tab container" << identifier;
        return;
    }
    navigation->pushViewController(container, kit::Animated::Yes);
}

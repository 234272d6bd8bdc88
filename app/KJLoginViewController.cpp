#include "app/KJLoginViewController.h"

#include "app/KJAppDelegate.h"

#include "kit/components/ProgressHud.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "service/VKResponse.h"

namespace {

const QString kAlertTitle = QStringLiteral("温馨提示");

// The screen mode of the tall phone, in pixels: the only one that gets the plain scene.
constexpr QSize kTallScreenMode(640, 1136);

} // namespace

KJLoginViewController::KJLoginViewController() {
    declareOutlet(QStringLiteral("nameField"), m_nameField);
    declareOutlet(QStringLiteral("passwordField"), m_passwordField);
    declareOutlet(QStringLiteral("phoneTxt"), m_phoneTxt);
    declareOutlet(QStringLiteral("remeberBtn"), m_remeberBtn);
}

KJLoginViewController::~KJLoginViewController() = default;

// The storyboard's part: the controls' actions and the fields' delegate. Every action reaches
// the screen through a weak reference, so a control that outlives the screen does nothing.
void KJLoginViewController::loadView() {
    DZBaseViewController::loadView();
    const auto wire = [this](const char* name, void (KJLoginViewController::*action)()) {
        auto* button = view()->findChild<kit::Button*>(QString::fromLatin1(name));
        if (!button)
            qCWarning(lcApp) << "login form has no button" << name;
        connectAction(button, action);
    };
    wire("remeberBtn", &KJLoginViewController::rememberUserNameAndPassword);
    wire("loginButton", &KJLoginViewController::loginClick);
    wire("registerButton", &KJLoginViewController::resgist);
    wire("forgetButton", &KJLoginViewController::forgetUserName);

    const std::shared_ptr<kit::TextFieldDelegate> delegate(shared_from_this(), this);
    for (auto* field : view()->findChildren<kit::TextField*>())
        field->setDelegate(delegate);
}

// Load

void KJLoginViewController::viewDidLoad() {
    DZBaseViewController::viewDidLoad();

    const bool remember = kit::Preferences::standard().boolValue(KJPreferenceKey::isSelected);
    if (remember) {
        const kit::Value password = KJUTilePrject::receiveValueForKey(KJPreferenceKey::password);
        m_passwordField->setText(password.isNothing() ? QString() : password.description());
        const kit::Value name = KJUTilePrject::receiveValueForKey(KJPreferenceKey::name);
        if (!name.isNothing())
            m_nameField->setText(name.description());
        const kit::Value phone = KJUTilePrject::receiveValueForKey(KJPreferenceKey::phone);
        if (!phone.isNothing())
            m_phoneTxt->setText(phone.description());
        m_remeberBtn->setSelected(true);
    } else {
        m_nameField->setText(QString());
        m_passwordField->setText(QString());
        m_phoneTxt->setText(QString());
        m_remeberBtn->setSelected(false);
    }
}

void KJLoginViewController::viewWillAppear(kit::Animated animated) {
    DZBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

// Actions

void KJLoginViewController::rememberUserNameAndPassword() {
    m_remeberBtn->setSelected(!m_remeberBtn->isSelected());
    // Straight into the store, written out with the next write-behind.
    kit::Preferences::standard().setBool(m_remeberBtn->isSelected(), KJPreferenceKey::isSelected);
}

void KJLoginViewController::loginClick() {
    kit::endEditing(view());

    // Empty means no characters at all: a name of spaces is sent as it stands.
    if (m_nameField->text().isEmpty()) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("用户名不能为空"));
        return;
    }
    if (m_passwordField->text().isEmpty()) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("密码不能为空"));
        return;
    }
    if (m_phoneTxt->text().isEmpty()) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("手机号不能为空"));
        return;
    }

    QPointer<kit::ProgressHud> hud = kit::ProgressHud::showHUDAddedTo(view(), kit::Animated::Yes);
    hud->setLabelText(QStringLiteral("正在登录..."));

    KJUTilePrject::saveDataToUserDefaulter(m_nameField->text(), KJPreferenceKey::name);
    KJUTilePrject::saveDataToUserDefaulter(m_phoneTxt->text(), KJPreferenceKey::phone);
    if (m_remeberBtn->isSelected())
        KJUTilePrject::saveDataToUserDefaulter(m_passwordField->text(), KJPreferenceKey::password);

    VKLoginRequest record;
    record.setLoginCtxtInfo_userPassword(m_passwordField->text());
    record.setLoginCtxtInfo_userName(m_nameField->text());

    std::weak_ptr<kit::ViewController> weakSelf = weak_from_this();
    const auto screen = [weakSelf] {
        return std::static_pointer_cast<KJLoginViewController>(weakSelf.lock());
    };
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr,
        [screen, hud](const kit::Value& answer) {
            if (auto self = screen())
                self->loginClickRequestFinish(answer, hud);
        },
        [screen, hud](const VKError& error) {
            if (auto self = screen())
                self->loginClickRequestFaile(error, hud);
        });
}

void KJLoginViewController::requestCarDetailWithAutoID(const kit::Value& autoID) {
    VKAutoIDSearchDataRequest record;
    record.setVehicleCtxtInfo_autoID(autoID);
    KJUTilePrject::saveDataToUserDefaulter(autoID, KJPreferenceKey::autoId);

    VKRequest::shareInstance().requestWithParamter(
        record, nullptr,
        weakCallback(&KJLoginViewController::requestCarDetailWithAutoIDRequestFinish),
        weakCallback(&KJLoginViewController::requestCarDetailWithAutoIDRequestFaile));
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

void KJLoginViewController::loginClickRequestFinish(const kit::Value& answer,
                                                    kit::ProgressHud* hud) {
    if (hud)
        hud->hide(kit::Animated::Yes);

    if (!VKResponse::isLoginSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("用户名密码错误"));
        return;
    }

    if (auto delegate = KJAppDelegate::appDelegate())
        delegate->setUserName(m_nameField->text());

    // Only a text or a number is a vehicle id: a lookup for anything else could never be sent,
    // and its overlay would stay up for good.
    const kit::Value typedObject = VKResponse::typedObject(answer);
    const kit::Value autoID = VKResponse::loginVehicleId(answer);
    if (autoID.isNothing())
        return;
    KJUTilePrject::saveDataToUserDefaulter(autoID, KJPreferenceKey::autoID);
    KJUTilePrject::saveDataToUserDefaulter(typedObject["userId"], KJPreferenceKey::userID);
    m_hudGetVehicleInfo = kit::ProgressHud::showHUDAddedTo(view(), kit::Animated::Yes);
    m_hudGetVehicleInfo->setLabelText(QStringLiteral("正在获取车辆信息..."));
    requestCarDetailWithAutoID(autoID);
}

void KJLoginViewController::loginClickRequestFaile(const VKError&, kit::ProgressHud* hud) {
    if (hud)
        hud->hide(kit::Animated::Yes);
}

void KJLoginViewController::requestCarDetailWithAutoIDRequestFinish(const kit::Value& answer) {
    if (m_hudGetVehicleInfo)
        m_hudGetVehicleInfo->hide(kit::Animated::Yes);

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

void KJLoginViewController::requestCarDetailWithAutoIDRequestFaile(const VKError&) {
    if (m_hudGetVehicleInfo)
        m_hudGetVehicleInfo->hide(kit::Animated::Yes);
}

QString KJLoginViewController::mainSceneIdentifier(QSize screenMode) {
    return screenMode == kTallScreenMode ? kMainScene : kMainScene4;
}

void KJLoginViewController::pushMainViewController() {
    const QString identifier = mainSceneIdentifier(kit::Screen::currentMode());
    auto container = kit::Storyboard::main().instantiateViewController(identifier);
    auto navigation = navigationController();
    if (!container || !navigation) {
        qCWarning(lcApp).noquote() << "cannot open the tab container" << identifier;
        return;
    }
    navigation->pushViewController(container, kit::Animated::Yes);
}

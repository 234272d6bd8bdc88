/*
 * The start screen. It styles its labels and buttons, hides the navigation bar while visible and
 * shows it again on the way out. Its three buttons push the login screen, push the demonstration
 * container for the current screen mode, or show the about box. It also handles the app-update
 * answer. That answer is filtered by request action, its fields are stored, the build numbers are
 * compared, and an alert is shown. The alert's button then opens the stored address only when it
 * is an http or https URL.
 */
#include "app/KJViewController.h"

#include "app/AppNames.h"
#include "app/PopupShow.h"

#include "kit/foundation/Log.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/VKResponse.h"

#include <QUrl>

namespace {

// This is compared by exact text with the request URL of each answer, so answers for any other
// request are ignored.
const QString kUpgradeAction = QStringLiteral("queryUpgradeSoftwareByCurrentAppVersionCode.do");

} // namespace

KJViewController::KJViewController() {
    useForm(m_ui);
}

// Load

void KJViewController::viewWillAppear(kit::Animated animated) {
    DZBaseViewController::viewWillAppear(animated);
    // Without a navigation controller there is no bar to hide, and nothing happens.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setHidden(true);
}

void KJViewController::viewDidLoad() {
    DZBaseViewController::viewDidLoad();

    m_ui.nameLabel->setFont(kit::boldSystemFont(30));
    m_ui.nameLabel->setTextColor(Qt::white);
    m_ui.sloganLabel->setFont(kit::systemFont(15));
    m_ui.sloganLabel->setTextColor(QColor(0xa7, 0xae, 0xb7));
    m_ui.loginButton->setFont(kit::systemFont(17));
    m_ui.demoButton->setFont(kit::systemFont(17));
    m_ui.aboutButton->setFont(kit::systemFont(14));

    connectAction(m_ui.loginButton, &KJViewController::loginClick);
    connectAction(m_ui.demoButton, &KJViewController::btnClick);
    connectAction(m_ui.aboutButton, &KJViewController::showAbout);
}

void KJViewController::viewWillDisappear(kit::Animated animated) {
    DZBaseViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController())
        navigation->navigationBar()->setHidden(false);
}

// App update

void KJViewController::receivesTheReturnedData(const kit::Value& answer) {
    qCInfo(lcApp).noquote() << "获取到request:" + answer.description();
    if (VKResponse::currentRequestURL(answer).description() != kUpgradeAction)
        return;

    const kit::Value typedObject = VKResponse::typedObject(answer);
    // The value is kept as its description text; only "1" makes the alert forced, as tested below.
    m_forcedUpgrade = typedObject["forcedUpgrade"].description();
    const kit::Value softwareURL = typedObject["softwareURL"];
    // A missing or non-text softwareURL leaves an empty path. It has no scheme, so alertView()
    // refuses to open it.
    m_filePath = softwareURL.isText() ? softwareURL.text() : QString();

    // The running build is compared with the offered code. With build 41 and appVersionCode 42 the
    // alert shows; with 42 and 42, or 43 and 42, the method returns silently.
    const qint64 buildNumber =
        kit::Value(PopupShow::bundleInfo(QStringLiteral("CFBundleVersion"))).longLongValue();
    if (buildNumber >= typedObject["appVersionCode"].longLongValue())
        return;

    const bool forced = m_forcedUpgrade == QLatin1String("1");
    const int tag = forced ? kForcedUpgradeAlertTag : kOptionalUpgradeAlertTag;
    // The forced alert has only "取消" at index 0, but alertView() opens the address for the forced
    // tag whatever the index. So that single button leads to the update. On the optional alert,
    // index 1 ("确定") opens it and index 0 does not.
    const QStringList buttons = forced
                                    ? QStringList{QStringLiteral("取消")}
                                    : QStringList{QStringLiteral("取消"), QStringLiteral("确定")};
    kit::AlertView::make(QStringLiteral("温馨提示"), QStringLiteral("有新版本，是否更新？"),
                         buttons, weakCallback(&KJViewController::alertView, tag))
        ->show();
}

// The update address comes from the service's answer: only web addresses are opened, never a
// file or another application's scheme.
void KJViewController::alertView(int alertTag, int buttonIndex) {
    // Worked cases: forced tag with index 0 opens; optional tag with index 1 opens; optional tag
    // with index 0 returns; any other tag returns.
    const bool open = alertTag == kForcedUpgradeAlertTag ||
                      (alertTag == kOptionalUpgradeAlertTag && buttonIndex == 1);
    if (!open)
        return;
    // StrictMode makes characters that are not allowed turn the URL invalid, instead of being
    // corrected silently.
    const QUrl address(m_filePath, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCWarning(lcApp).noquote() << "not opening the update address" << m_filePath;
        return;
    }
    kit::Application::shared().openURL(address);
}

// Actions

void KJViewController::btnClick() {
    auto navigation = navigationController();
    if (!navigation)
        return;
    auto demo = instantiate<kit::ViewController>(
        sceneForScreenMode(SceneId::KJDemoViewController, kit::Screen::currentMode()));
    if (demo)
        navigation->pushViewController(demo, kit::Animated::Yes);
}

void KJViewController::showAbout() {
    // loadAboutBox() can return nothing, in which case no popup is shown.
    if (QWidget* content = PopupShow::loadAboutBox())
        PopupShow::showWithNoBtnContentView(content, kit::Animated::Yes);
}

void KJViewController::loginClick() {
    auto navigation = navigationController();
    if (!navigation)
        return;
    if (auto login = instantiate<kit::ViewController>(SceneId::KJLoginViewController))
        navigation->pushViewController(login, kit::Animated::Yes);
}

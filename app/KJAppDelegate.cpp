/*
 * Installs the process-wide providers that service code calls for the session user name and the
 * text-message sender number, sets up the application at launch, and handles local notifications.
 * Neither provider captures anything at construction: each call looks up the running delegate or
 * the stored phone number afresh.
 */
#include "app/KJAppDelegate.h"

#include "kit/components/Banner.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/Device.h"
#include "kit/ui/NavigationBar.h"
#include "service/KJUTilePrject.h"
#include "service/VKSession.h"

#include <QColor>

// Every service call reads the session user name from the running delegate. A sent text
// message carries the phone number the user logged in with, to which the vehicle replies.
KJAppDelegate::KJAppDelegate() {
    VKSession::setUserNameProvider([] {
        // Goes through appDelegate() on each call instead of capturing this, so when a delegate of
        // another type is installed the name comes back as a null text.
        auto delegate = appDelegate();
        return delegate ? delegate->userName() : QString();
    });
    kit::MessageGateway::setSenderNumberProvider([] {
        const kit::Value phone = KJUTilePrject::receiveValueForKey(KJPreferenceKey::phone);
        return phone.isNothing() ? QString() : phone.description();
    });
}

KJAppDelegate::~KJAppDelegate() = default;

std::shared_ptr<KJAppDelegate> KJAppDelegate::appDelegate() {
    return std::dynamic_pointer_cast<KJAppDelegate>(kit::Application::shared().delegate());
}

bool KJAppDelegate::didFinishLaunching(kit::Application& application) {
    // A window handed to setWindow() before launch is kept; the main window is taken only when
    // none is held and one exists.
    if (!m_window && kit::Window::hasMain())
        m_window = &kit::Window::main();
    m_mapManager = std::make_shared<kit::MapManager>();

    application.registerUserNotificationSettings(kit::UserNotificationTypeBadge |
                                                 kit::UserNotificationTypeSound |
                                                 kit::UserNotificationTypeAlert);

    // A result of zero or more means a system version of 7.0 or later; older systems keep the
    // default bar look.
    if (kit::Device::compareSystemVersion(QStringLiteral("7.0")) >= 0) {
        kit::NavigationBar::Appearance& appearance = kit::NavigationBar::appearance();
        appearance.barTintColor = QColor(Qt::black);
        appearance.titleTextColor = QColor(Qt::white);
    }

    application.setStatusBarStyle(kit::StatusBarStyle::LightContent);
    return true;
}

void KJAppDelegate::didReceiveLocalNotification(kit::Application& application,
                                                const kit::LocalNotification& notification) {
    // Every scheduled notification is cancelled and the badge cleared whatever the state; only the
    // banner depends on the application being active.
    application.cancelAllLocalNotifications();
    application.setApplicationIconBadgeNumber(0);
    if (application.applicationState() == kit::ApplicationState::Active)
        kit::Banner::show(notification.alertBody);
}

void KJAppDelegate::setWindow(kit::Window* window) {
    m_window = window;
}

/*
 * Keeps process-wide application state (delegate, lifecycle state, badge, status-bar style,
 * notification types, scheduled notifications) in one never-freed singleton and forwards events to
 * the delegate. Lifecycle changes all go through setApplicationState(), which steps through
 * Inactive and calls hooks on the way. finishLaunching() cleans interrupted store writes, runs the
 * launch hook and activates. openURL() validates an address before passing it to the installed
 * handler or the desktop. reset() returns the fields to defaults for tests.
 */
#include "kit/ui/Application.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"

#include <QDesktopServices>

namespace kit {

namespace {

// This handler is shared process-wide and stays empty until setOpenUrlHandler(); reset() does not
// clear it.
Application::OpenUrlHandler& openUrlHandler() {
    static Application::OpenUrlHandler handler;
    return handler;
}

} // namespace

Application& Application::shared() {
    static Application* app = new Application; // lives until the process ends
    return *app;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    m_delegate = std::move(delegate);
}

bool Application::finishLaunching() {
    Preferences::removeInterruptedWrites();
    // A local copy keeps the delegate alive even if its hook calls setDelegate() or reset().
    auto delegate = m_delegate;
    // Without a delegate, launching counts as success; the application becomes active whatever the
    // hook returns.
    const bool ok = delegate ? delegate->didFinishLaunching(*this) : true;
    setApplicationState(ApplicationState::Active);
    return ok;
}

void Application::terminate() {
    // The flag makes later calls no-ops; only reset() clears it.
    if (m_terminated)
        return;
    m_terminated = true;
    if (auto delegate = m_delegate)
        delegate->willTerminate(*this);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kApplicationWillTerminateNotification));
}

void Application::setApplicationState(ApplicationState state) {
    // Moves one step at a time: active <-> inactive <-> background.
    while (m_state != state) {
        // Each pass moves one step. For example, Background to Active calls willEnterForeground
        // and moves to Inactive, then calls didBecomeActive. "Will" hooks run before the state
        // changes and "did" hooks after. Inactive to Inactive runs no pass.
        auto delegate = m_delegate;
        if (m_state == ApplicationState::Active) {
            if (delegate)
                delegate->willResignActive(*this);
            m_state = ApplicationState::Inactive;
        } else if (m_state == ApplicationState::Background) {
            if (delegate)
                delegate->willEnterForeground(*this);
            m_state = ApplicationState::Inactive;
        } else if (state == ApplicationState::Active) {
            m_state = ApplicationState::Active;
            if (delegate)
                delegate->didBecomeActive(*this);
        } else {
            m_state = ApplicationState::Background;
            if (delegate)
                delegate->didEnterBackground(*this);
        }
    }
}

void Application::setApplicationIconBadgeNumber(int number) {
    // Setting the same number again emits nothing.
    if (number == m_badge)
        return;
    m_badge = number;
    emit badgeNumberChanged(number);
}

void Application::setStatusBarStyle(StatusBarStyle style) {
    if (style == m_statusBarStyle)
        return;
    m_statusBarStyle = style;
    emit statusBarStyleChanged();
}

void Application::registerUserNotificationSettings(int types) {
    m_notificationTypes = types;
    qCInfo(lcKit) << "registered user notification types" << types;
}

void Application::scheduleLocalNotification(const LocalNotification& notification) {
    // Notifications are only stored here, duplicates included; nothing in this class delivers
    // them.
    m_scheduled.push_back(notification);
}

void Application::deliverLocalNotification(const LocalNotification& notification) {
    if (auto delegate = m_delegate)
        delegate->didReceiveLocalNotification(*this, notification);
}

bool Application::openURL(const QUrl& address) {
    // Addresses without a scheme, such as a bare host name, are refused.
    if (!address.isValid() || address.isEmpty() || address.scheme().isEmpty()) {
        qCWarning(lcKit).noquote() << "not opening invalid address" << address.toString();
        return false;
    }
    qCInfo(lcKit).noquote() << "opening" << address.toString();
    // When a handler is set, it replaces the desktop's browser entirely and its result is
    // returned.
    if (const auto& handler = openUrlHandler())
        return handler(address);
    return QDesktopServices::openUrl(address);
}

void Application::setOpenUrlHandler(OpenUrlHandler handler) {
    openUrlHandler() = std::move(handler);
}

void Application::reset() {
    // No lifecycle hooks are called while resetting.
    m_delegate.reset();
    m_state = ApplicationState::Inactive;
    m_badge = 0;
    m_statusBarStyle = StatusBarStyle::Default;
    m_notificationTypes = 0;
    m_scheduled.clear();
    m_terminated = false;
}

} // namespace kit

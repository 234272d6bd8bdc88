#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace kit {

class Application;

// Posted on the default notification centre when the application is about to end (the phone
// window closes), after the delegate's willTerminate.
inline constexpr const char* kApplicationWillTerminateNotification =
    "ApplicationWillTerminateNotification";

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, LightContent };

// Types of user notifications, combined as flags (badge 1, sound 2, alert 4).
enum UserNotificationType : int {
    UserNotificationTypeNone = 0,
    UserNotificationTypeBadge = 1,
    UserNotificationTypeSound = 2,
    UserNotificationTypeAlert = 4,
};

struct LocalNotification {
    QString alertBody;
};

// The application's hooks. Each is called on the main thread by Application; defaults do nothing.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
};

// The running application: its delegate, state, badge, status-bar style, notification settings
// and the way out to the desktop's browser. One per process (shared()); main thread only.
class Application : public QObject {
    Q_OBJECT
public:
    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);
    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }

    // Removes what interrupted writes of the stores left in the data folder, runs the
    // delegate's didFinishLaunching and makes the application active.
    bool finishLaunching();
    // Ends the application: the delegate's willTerminate, then the termination notification.
    // Runs once; later calls do nothing.
    void terminate();

    ApplicationState applicationState() const { return m_state; }
    // Moves to state through the platform's steps, calling the lifecycle hooks on the way
    // (active → inactive → background and back).
    void setApplicationState(ApplicationState state);

    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int number);

    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style);

    // Registration for user notifications (flags of UserNotificationType).
    void registerUserNotificationSettings(int types);
    int registeredUserNotificationTypes() const { return m_notificationTypes; }

    // Local notifications: the phone delivers one through deliverLocalNotification(), which
    // hands it to the delegate. The application schedules none itself.
    void scheduleLocalNotification(const LocalNotification& notification);
    const std::vector<LocalNotification>& scheduledLocalNotifications() const {
        return m_scheduled;
    }
    void cancelAllLocalNotifications() { m_scheduled.clear(); }
    void deliverLocalNotification(const LocalNotification& notification);

    // Opens address in the desktop's browser. False, with nothing opened, for an invalid or
    // empty address. The handler (tests, the phone) replaces the browser when set.
    bool openURL(const QUrl& address);
    using OpenUrlHandler = std::function<bool(const QUrl&)>;
    static void setOpenUrlHandler(OpenUrlHandler handler);

    // Tests: back to a fresh, inactive application without a delegate.
    void reset();

signals:
    void statusBarStyleChanged();
    void badgeNumberChanged(int number);

private:
    Application() = default;
    std::shared_ptr<ApplicationDelegate> m_delegate;
    ApplicationState m_state = ApplicationState::Inactive;
    int m_badge = 0;
    StatusBarStyle m_statusBarStyle = StatusBarStyle::Default;
    int m_notificationTypes = 0;
    std::vector<LocalNotification> m_scheduled;
    bool m_terminated = false;
};

} // namespace kit

#pragma once

#include "kit/foundation/Value.h"
#include "kit/map/MapManager.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

#include <QPointer>
#include <QString>

#include <memory>

// The application delegate: configures the process once at launch, reacts to local
// notifications and holds the state that outlives every screen, above all the session user name
// that every request sends in the cookie "username". One per process, installed on
// kit::Application::shared(). Main thread only.
class KJAppDelegate : public kit::ApplicationDelegate {
public:
    KJAppDelegate();
    ~KJAppDelegate() override;

    // The running delegate (the shared application's), or nothing when another one runs.
    static std::shared_ptr<KJAppDelegate> appDelegate();

    // Launch: the map manager, registration for badge, sound and alert, the navigation bars'
    // look (black bar, white titles) and the light status bar. Always true.
    bool didFinishLaunching(kit::Application& application) override;
    // Cancels every scheduled local notification, clears the badge and, while the application
    // is active, shows the notification's text in the transient banner.
    void didReceiveLocalNotification(kit::Application& application,
                                     const kit::LocalNotification& notification) override;
    void willResignActive(kit::Application&) override {}
    void didEnterBackground(kit::Application&) override {}
    void willEnterForeground(kit::Application&) override {}
    void didBecomeActive(kit::Application&) override {}
    void willTerminate(kit::Application&) override {}

    // The main window; launch takes the one the phone made when nobody set it before.
    kit::Window* window() const { return m_window; }
    void setWindow(kit::Window* window);
    // The session user name: a null text until the first successful login.
    const QString& userName() const { return m_userName; }
    void setUserName(const QString& userName) { m_userName = userName; }
    // The session password: the one the last successful login was made with, or the one a
    // successful password change made since; a null text before. Kept in memory only, never
    // stored or logged; the password change checks the old password against it.
    const QString& userPassWord() const { return m_userPassWord; }
    void setUserPassWord(const QString& userPassWord) { m_userPassWord = userPassWord; }
    const QString& devicePID() const { return m_devicePID; }
    void setDevicePID(const QString& devicePID) { m_devicePID = devicePID; }
    const QString& simCode() const { return m_simCode; }
    void setSimCode(const QString& simCode) { m_simCode = simCode; }
    const kit::Dictionary& locationInfo() const { return m_locationInfo; }
    void setLocationInfo(kit::Dictionary locationInfo) { m_locationInfo = std::move(locationInfo); }
    // The map kit's manager object, made at launch and kept for the life of the process.
    const std::shared_ptr<kit::MapManager>& mapManager() const { return m_mapManager; }
    void setMapManager(std::shared_ptr<kit::MapManager> mapManager) {
        m_mapManager = std::move(mapManager);
    }

private:
    QPointer<kit::Window> m_window;
    QString m_userName;
    QString m_userPassWord;
    QString m_devicePID;
    QString m_simCode;
    kit::Dictionary m_locationInfo;
    std::shared_ptr<kit::MapManager> m_mapManager;
};

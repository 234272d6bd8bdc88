#pragma once

#include "app/DZBaseViewController.h"

#include "kit/foundation/Value.h"

#include "ui_KJViewController.h"

#include <QString>

// The start screen: no navigation bar; the way to the login screen, to the demonstration and to
// the about box (without its button).
class KJViewController : public DZBaseViewController {
public:
    // Tags of the app-update alerts: the forced one (a single button) and the optional one.
    static constexpr int kOptionalUpgradeAlertTag = 100;
    static constexpr int kForcedUpgradeAlertTag = 101;

    KJViewController();

    // Hides the navigation bar while the start screen shows.
    void viewWillAppear(kit::Animated animated) override;
    void viewDidLoad() override;
    // Shows the navigation bar again when the start screen goes (a push covers it too).
    void viewWillDisappear(kit::Animated animated) override;

    // The app-update answer: keeps "forcedUpgrade" and "softwareURL" and offers the update when
    // the bundle's build number is lower than "appVersionCode". Nothing calls it.
    void receivesTheReturnedData(const kit::Value& answer);
    // The app-update alert's button: opens the update address.
    void alertView(int alertTag, int buttonIndex);

    // The demonstration button's action: pushes the demonstration container of the screen mode.
    void btnClick();
    // The about button's action: the about box without its button.
    void showAbout();
    // The login button's action: pushes the login screen.
    void loginClick();

    const QString& forcedUpgrade() const { return m_forcedUpgrade; }
    const QString& filePath() const { return m_filePath; }

private:
    Ui::KJViewController m_ui;
    QString m_forcedUpgrade;
    QString m_filePath;
};

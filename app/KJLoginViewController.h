#pragma once

#include "app/DZBaseViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"
#include "service/VKRequest.h"

#include <QPointer>
#include <QSize>
#include <QString>

// The login screen: user name, password and phone number, the remember switch, the login
// request, the vehicle lookup that follows it and the push of the tab container. It keeps the
// navigation bar hidden. The delegate of its three text fields. Main thread only.
class KJLoginViewController : public DZBaseViewController, public kit::TextFieldDelegate {
public:
    // The tab container's scene on a 640×1136-pixel screen mode, and on every other.
    static inline const QString kMainScene = QStringLiteral("KJMainViewController");
    static inline const QString kMainScene4 = QStringLiteral("KJMainViewController4");

    KJLoginViewController();
    ~KJLoginViewController() override;

    // The base's load, then the fields from the store (filled when remembering, else emptied).
    void viewDidLoad() override;
    // Hides the navigation bar.
    void viewWillAppear(kit::Animated animated) override;

    // Actions.
    // Flips the remember switch and stores its state under "isSelected".
    void rememberUserNameAndPassword();
    // Checks the three fields, stores them and sends the login request.
    void loginClick();
    // Looks up the vehicle autoID after a successful login.
    void requestCarDetailWithAutoID(const kit::Value& autoID);
    // The two information buttons.
    void resgist();
    void forgetUserName();
    // The return key closes the keyboard.
    bool textFieldShouldReturn(kit::TextField& field) override;

    // Answers. hud is the login's overlay, hidden first.
    void loginClickRequestFinish(const kit::Value& answer, kit::ProgressHud* hud);
    void loginClickRequestFaile(const VKError& error, kit::ProgressHud* hud);
    void requestCarDetailWithAutoIDRequestFinish(const kit::Value& answer);
    void requestCarDetailWithAutoIDRequestFaile(const VKError& error);

    // The tab container's storyboard identifier for a screen mode in pixels.
    static QString mainSceneIdentifier(QSize screenMode);

    // Outlets.
    kit::TextField* nameField() const { return m_nameField; }
    kit::TextField* passwordField() const { return m_passwordField; }
    kit::TextField* phoneTxt() const { return m_phoneTxt; }
    kit::Button* remeberBtn() const { return m_remeberBtn; }
    // The overlay shown while the vehicle is looked up (kept after it is hidden).
    kit::ProgressHud* hudGetVehicleInfo() const { return m_hudGetVehicleInfo.get(); }

protected:
    // Builds the form and wires its controls: the four actions and the fields' delegate.
    void loadView() override;

private:
    void pushMainViewController();

    QPointer<kit::TextField> m_nameField;
    QPointer<kit::TextField> m_passwordField;
    QPointer<kit::TextField> m_phoneTxt;
    QPointer<kit::Button> m_remeberBtn;
    kit::ViewRef<kit::ProgressHud> m_hudGetVehicleInfo;
};

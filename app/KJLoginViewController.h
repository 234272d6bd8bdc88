#pragma once

#include "app/DZBaseViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"
#include "service/VKRequest.h"

#include "ui_KJLoginViewController.h"

#include <QString>

// The login screen: user name, password and phone number, the remember switch, the login
// request, the vehicle lookup that follows it and the push of the tab container. It keeps the
// navigation bar hidden. The delegate of its three text fields. Main thread only.
class KJLoginViewController : public DZBaseViewController, public kit::TextFieldDelegate {
public:
    KJLoginViewController();
    ~KJLoginViewController() override;

    // The base's load, then the fields from the store (filled when remembering, else emptied).
    void viewDidLoad() override;
    // Hides the navigation bar.
    void viewWillAppear(kit::Animated animated) override;

    // Actions.
    // Flips the remember switch and stores its state under "isSelected".
    void rememberUserNameAndPassword();
    // Checks the three fields, stores them (the password only while the switch is on; with it
    // off, a remembered password is erased) and sends the login request.
    void loginClick();
    // Looks up the vehicle autoID after a successful login.
    void requestCarDetailWithAutoID(const kit::Value& autoID);
    // The two information buttons.
    void resgist();
    void forgetUserName();
    // The return key closes the keyboard.
    bool textFieldShouldReturn(kit::TextField& field) override;

    // Answers. hud is the login's overlay (bound when the request is sent), hidden first. Each
    // answer keeps the screen until it has run, so what it stores is never lost when the screen has
    // left the stack.
    void loginClickRequestFinish(kit::ProgressHud* hud, const kit::Value& answer);
    void loginClickRequestFaile(kit::ProgressHud* hud, const VKError& error);
    void requestCarDetailWithAutoIDRequestFinish(const kit::Value& answer);
    void requestCarDetailWithAutoIDRequestFaile(const VKError& error);

    // The form's widgets.
    kit::TextField* nameField() const { return m_ui.nameField; }
    kit::TextField* passwordField() const { return m_ui.passwordField; }
    kit::TextField* phoneTxt() const { return m_ui.phoneTxt; }
    kit::Button* remeberBtn() const { return m_ui.remeberBtn; }
    // The overlay shown while the vehicle is looked up (kept after it is hidden).
    kit::ProgressHud* hudGetVehicleInfo() const { return m_hudGetVehicleInfo.get(); }

protected:
    // Builds the form and wires its controls: the four actions and the fields' delegate.
    void loadView() override;

private:
    void pushMainViewController();

    Ui::KJLoginViewController m_ui;
    kit::ViewRef<kit::ProgressHud> m_hudGetVehicleInfo;
};

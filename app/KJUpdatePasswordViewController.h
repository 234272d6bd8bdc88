#pragma once

#include "app/DZBaseViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "service/VKRequest.h"

#include "ui_KJUpdatePasswordViewController.h"

// The password change, presented over the about box: checks the three fields locally (the old
// password against the session's, or without one the one remembered at login, kept in the secret
// store), sends the change and closes itself after a successful change or on cancel. After a
// successful change the session's password is the new one, and so is the remembered one when a
// password is remembered; with none remembered nothing is written. Shown without a navigation
// bar; its load does not run the base screen's. The delegate of its three password fields. Main
// thread only.
class KJUpdatePasswordViewController : public DZBaseViewController, public kit::TextFieldDelegate {
public:
    // The longest text a field takes by typing; a longer paste into a shorter field is taken.
    static constexpr int kMaxPasswordLength = 20;
    // A commit button with this tag, and a cancel button with that one, do nothing.
    static constexpr int kInertCommitTag = 1;
    static constexpr int kInertCancelTag = 0;

    KJUpdatePasswordViewController();
    ~KJUpdatePasswordViewController() override;

    // Makes the screen the delegate of the three password fields; nothing else.
    void viewDidLoad() override;

    // The commit button's action: the checks in order (the first failing one focuses its field
    // and shows its alert titled "提示"), then the request.
    void commitUpdatePassword(kit::Button* sender);
    // The cancel button's action: closes the screen, back to the about box underneath.
    void cancleBtnClick(kit::Button* sender);
    // The input limit: a field holding kMaxPasswordLength characters or more takes no more
    // characters; deleting always works.
    bool textFieldShouldChangeCharacters(kit::TextField& field, int location, int length,
                                         const QString& replacement) override;

    // Answers: "2" shows "执行失败！" and the screen stays; "1" makes newPassword, the one its
    // request sent, the session's and the remembered one, shows "修改成功！" and closes the
    // screen; anything else shows nothing. A transfer failure leaves it to the dispatcher's alert.
    void commitUpdatePasswordRequestFinish(const QString& newPassword, const kit::Value& answer);
    void commitUpdatePasswordRequestFaile(const VKError& error);
    // The generic answer handler, which nothing calls: the password change's answer by its
    // "resultCode" and "resultDetailsCode". No answer ends the application: the details code
    // "20" is logged and shows nothing.
    void receivesTheReturnedData(const kit::Value& answer);

    // Outlets.
    kit::TextField* oldPassword() const { return m_ui.oldPassword; }
    kit::TextField* nPassword() const { return m_ui.nPassword; }
    kit::TextField* againPassword() const { return m_ui.againPassword; }
    kit::TextField* username() const { return m_ui.username; }
    kit::Button* commitButton() const { return m_ui.commitButton; }
    kit::Button* cancelButton() const { return m_ui.cancelButton; }

protected:
    // Builds the form and wires the commit and cancel buttons.
    void loadView() override;

private:
    // After a successful change: newPassword becomes the session's password, and the remembered
    // one when a password is remembered.
    static void keepChangedPassword(const QString& newPassword);
    // Focuses field and shows message in the alert titled "提示".
    static void refuse(kit::TextField* field, const QString& message);

    Ui::KJUpdatePasswordViewController m_ui;
};

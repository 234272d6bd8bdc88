#pragma once

#include "app/DZBaseViewController.h"

#include "kit/foundation/Value.h"
#include "kit/messaging/MessageComposer.h"
#include "service/VKRequest.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;
namespace kit {
class Timer;
struct Notification;
} // namespace kit

// The screens of the family: each sets itself up with its own row of differences.
enum class SmsFamilyMember { Charging, Climate, PreHeat, StatusReport, DemonstrationPreHeat };

// The base of the command screens that fall back to a text message to the vehicle's on-board
// unit when the service did not carry out a command: the fallback decision, the composer, its
// result, the report of a sent message to the service and the 10-second reply poll whose
// replies go to the staying banner. One implementation for the whole family; a screen derives
// from it, passes its SmsFamilyMember and names its panels.
//
// What the member decides (the charging screen has every step):
//
// | member               | report's control type | report and poll | Sent flips "chargingStep" |
// |----------------------|-----------------------|-----------------|---------------------------|
// | Charging             | "72"                  | yes             | yes                       |
// | Climate              | "74"                  | yes             | no                        |
// | PreHeat              | "72"                  | yes             | yes                       |
// | StatusReport         | none                  | no              | no                        |
// | DemonstrationPreHeat | "72"                  | yes             | yes                       |
//
// Cancelled and Failed set chagestatus() to "0" and flip canelORyes() on Charging, PreHeat and
// DemonstrationPreHeat; Failed resets the panels on every member but StatusReport.
//
// Using it from a screen:
//   - viewDidLoad(): call SmsFallbackViewController::viewDidLoad() first (base load, then the
//     termination observer that runs invalidTimer() for the members that poll).
//   - A command answer that the service refused: textMessageFallback() runs the three steps
//     (network alert, SIM alert, composer with smsContent()) and says which way it went; a
//     screen with a step of its own before the composer runs smsFallbackTests() and then
//     sendSMS(smsContent()) itself; a screen that only opens the composer calls sendSMS().
//   - smsPanels(): view1, view2 (and view3 on the pre-heat screen); smsSentPanel(): the panel a
//     sent message shows (view2; view3 on the pre-heat screen), the others are hidden.
//   - messageSent(): a screen's own step on Sent, after the log line and before the report.
// Main thread only.
class SmsFallbackViewController : public DZBaseViewController, public kit::MessageComposerDelegate {
public:
    // The reply poll's period, in seconds.
    static constexpr double kReplyPollInterval = 10.0;
    // The panels' frame after a composer result: x 0, y kPanelTop, kPanelWidth wide, each
    // keeping its height.
    static constexpr int kPanelTop = 115;
    static constexpr int kPanelWidth = 320;

    // The alerts of the fallback, titled "温馨提示".
    static const QString kAlertTitle;
    static const QString kNetworkAlert; // "车辆当前网络环境差，无法进行远程控制！"
    static const QString kNoSimAlert;   // "该车辆没有关联SIM卡号！"
    static const QString kFailedAlert; // "执行失败！" (a refused report)

    explicit SmsFallbackViewController(SmsFamilyMember member);
    ~SmsFallbackViewController() override;

    SmsFamilyMember member() const { return m_member; }

    // The base screen's load, then, for the members with a poll, invalidTimer() as observer of
    // the application's termination (held weakly; the poll's timer keeps the screen meanwhile).
    void viewDidLoad() override;

    // The fallback decision.
    enum class FallbackStep { NetworkAlert, SimAlert, Composer };
    // How the SIM test takes a "simCode" that is not stored at all: the fallback counts it as
    // empty; the delayed-start and climate-on answers let it pass.
    enum class MissingSim { CountsAsEmpty, Passes };
    // Steps 1 and 2: the stored "connectType" as text must be "1" or "3", else the network alert
    // (NetworkAlert); the stored "simCode" must not be the empty text, else the SIM alert
    // (SimAlert). Composer when both pass; opens nothing itself.
    FallbackStep smsFallbackTests(MissingSim missing = MissingSim::CountsAsEmpty);
    // All three steps: smsFallbackTests(), then sendSMS(smsContent()) when both passed.
    FallbackStep textMessageFallback();

    // Opens the composer addressed to the stored "simCode" (as text; an empty one gives one empty
    // recipient) with body (nothing gives an empty body), its bar's buttons black, this screen as
    // its delegate; presented animated, "HiddenNavigationBar" is posted once it is on screen.
    // Does nothing when the phone cannot send text messages or no "simCode" is stored.
    void sendSMS(const QString& body);

    // The composer's result (other values than the three only dismiss). Sent: posts
    // "ShowNavigationBar", logs "发送成功", runs messageSent(), then for the members that poll the
    // report, one poll at once and a new 10-second poll replacing the running one; resets the
    // panels and shows smsSentPanel() alone; on the members that flip it, stores "chargingStep"
    // "0" when it read "1" and "1" otherwise, and chagestatus() becomes that. Cancelled: posts
    // "ShowNavigationBar", resets the panels, sets the charge state (below), logs
    // "Result: canceled". Failed: logs "Result: Failed", posts "ShowNavigationBar", resets the
    // panels and sets the charge state where the member says so. Charge state: chagestatus()
    // "0", canelORyes() "1" → "0" and anything else → "1". Every result then dismisses the
    // composer, animated.
    virtual void messageComposeViewController(kit::MessageComposer& controller,
                                              kit::MessageComposeResult result);

    // The report of a sent message ("remoteSMSControl.do" with the stored "devicePID" and
    // "phone", the member's control type and smsContent(); an unset content leaves it unset, so
    // the record does not leave) and its answer: "resultCode" "2" under "remoteSMSControl.do"
    // brings the alert "执行失败！".
    void remoteSMSControl();
    void remoteSMSControlRequestFinish(const kit::Value& answer);
    void remoteSMSControlRequestFaile(const VKError& error);

    // One poll ("getRemoteControlResponse.do" for the stored "devicePID" and "phone", read
    // afresh) and its answer: the replies of replyText() in the staying banner.
    void bgReceiveMessage();
    void bgReceiveMessageRequestFinish(const kit::Value& answer);
    void bgReceiveMessageRequestFaile(const VKError& error);

    // Stops the running poll, if any.
    void invalidTimer();

    // The replies of a poll answer: every "responseString" (a text, or a number in decimal) of
    // the objects in "resultTypper"."typedObject"."resultList", in order, joined with "&"; the
    // empty text when there is none. Members of other kinds count as absent.
    static QString replyText(const kit::Value& answer);

    // The message text: the composer's body and the report's "smsContent". Nothing (a null
    // text) unless the screen sets it.
    const QString& smsContent() const { return m_smsContent; }
    void setSmsContent(const QString& text) { m_smsContent = text; }

    // "1" while the screen takes the vehicle as charging (or the booking as running); nothing
    // until set.
    const QString& chagestatus() const { return m_chagestatus; }
    void setChagestatus(const QString& status) { m_chagestatus = status; }
    // Bookkeeping of the command screens: "1" after a stop or cancel was sent, "0" after a pick.
    const QString& canelORyes() const { return m_canelORyes; }
    void setCanelORyes(const QString& value) { m_canelORyes = value; }

    // The running reply poll, or nothing.
    const std::shared_ptr<kit::Timer>& timer() const { return m_timer; }
    bool isPolling() const;

protected:
    // The panels a composer result resets, in order; nothing stands for a missing outlet. Asked
    // only once the view is loaded.
    virtual std::vector<QWidget*> smsPanels() = 0;
    // The panel a sent message shows; the other panels are hidden.
    virtual QWidget* smsSentPanel() = 0;
    // A screen's own step on Sent: after "发送成功" is logged, before the report.
    virtual void messageSent() {}

private:
    void messageComposerDidFinish(kit::MessageComposer& composer,
                                  kit::MessageComposeResult result) final;
    void resetPanels();
    void startReplyPoll();
    void flipCanelORyes();

    SmsFamilyMember m_member;
    QString m_smsContent;
    QString m_chagestatus;
    QString m_canelORyes;
    std::shared_ptr<kit::Timer> m_timer;
};

/*
 * Shared implementation of the text-message fallback for every family member. Differences come
 * from a per-member row of flags that rowOf() rebuilds on each use. A refused command runs the
 * connection and SIM tests and then opens the composer. The composer's result arrives through the
 * final delegate method and is forwarded to the virtual handler. On Sent, that handler reports the
 * message, polls once and starts the repeating poll, then rearranges the panels and updates the
 * charge-state strings. The poll timer lives in m_timer: startReplyPoll() replaces it and
 * invalidTimer() clears it, the latter also on application termination for polling members.
 */
#include "app/SmsFallbackViewController.h"

#include "app/AppNames.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/Application.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKResponse.h"

#include <QColor>
#include <QWidget>

#include <utility>

namespace {

// One row per member. Nothing caches it, so each use calls rowOf() again.
struct MemberRow {
    const char* controlSMSType; // nullptr: no report
    bool reportsAndPolls;
    bool flipsChargingStep;
    bool setsChargeStateOnCancel; // chagestatus "0" and canelORyes flipped on Cancelled, Failed
    bool resetsPanelsOnFailure;
};

// Every enumerator has a case. The trailing return covers an out-of-range value cast into the enum
// and gives it StatusReport's behaviour: no report, no poll, no charge-state changes.
MemberRow rowOf(SmsFamilyMember member) {
    switch (member) {
    case SmsFamilyMember::Charging:
    case SmsFamilyMember::PreHeat:
    case SmsFamilyMember::DemonstrationPreHeat:
        return {"72", true, true, true, true};
    case SmsFamilyMember::Climate:
        return {"74", true, false, false, true};
    case SmsFamilyMember::StatusReport:
        return {nullptr, false, false, false, false};
    }
    return {nullptr, false, false, false, false};
}

void post(QLatin1String name) {
    kit::NotificationCenter::defaultCenter().post(name);
}

} // namespace

const QString SmsFallbackViewController::kAlertTitle = QStringLiteral("温馨提示");
const QString SmsFallbackViewController::kNetworkAlert =
    QStringLiteral("车辆当前网络环境差，无法进行远程控制！");
const QString SmsFallbackViewController::kNoSimAlert = QStringLiteral("该车辆没有关联SIM卡号！");
const QString SmsFallbackViewController::kFailedAlert = QStringLiteral("执行失败！");

SmsFallbackViewController::SmsFallbackViewController(SmsFamilyMember member) : m_member(member) {}

// A running poll holds the screen through its timer, so the screen cannot go while one runs.
SmsFallbackViewController::~SmsFallbackViewController() = default;

void SmsFallbackViewController::viewDidLoad() {
    DZBaseViewController::viewDidLoad();
    // Only members that poll register the observer. StatusReport never starts a timer, so it has
    // nothing to stop at termination.
    if (rowOf(m_member).reportsAndPolls) {
        observe(QString::fromLatin1(kit::kApplicationWillTerminateNotification),
                &SmsFallbackViewController::invalidTimer);
    }
}

// The fallback

SmsFallbackViewController::FallbackStep
SmsFallbackViewController::smsFallbackTests(MissingSim missing) {
    const QString connectType = KJUTilePrject::stringForKey(KJPreferenceKey::connectType).text();
    // The comparison is on text, so a stored "2", an empty text or no value at all gives the
    // network alert.
    if (connectType != u"1" && connectType != u"3") {
        KJUTilePrject::showAlertView(kAlertTitle, kNetworkAlert);
        return FallbackStep::NetworkAlert;
    }
    const QString simCode = KJUTilePrject::stringForKey(KJPreferenceKey::simCode).text();
    // Worked cases: no stored simCode (null) with CountsAsEmpty gives the SIM alert, while with
    // Passes it goes on. A stored "" gives the alert in both modes, and "138…" passes.
    const bool noSim = simCode.isNull() ? missing == MissingSim::CountsAsEmpty : simCode.isEmpty();
    if (noSim) {
        KJUTilePrject::showAlertView(kAlertTitle, kNoSimAlert);
        return FallbackStep::SimAlert;
    }
    return FallbackStep::Composer;
}

SmsFallbackViewController::FallbackStep SmsFallbackViewController::textMessageFallback() {
    const FallbackStep step = smsFallbackTests();
    if (step == FallbackStep::Composer)
        sendSMS(m_smsContent);
    return step;
}

void SmsFallbackViewController::sendSMS(const QString& body) {
    const QString simCode = KJUTilePrject::stringForKey(KJPreferenceKey::simCode).text();
    // Even when the SIM test let a missing simCode pass, no composer opens here. A stored empty
    // simCode is non-null and gets through as one empty recipient.
    if (!kit::MessageComposer::canSendText() || simCode.isNull())
        return;
    auto composer = std::make_shared<kit::MessageComposer>();
    composer->setMessageComposeDelegate(self<SmsFallbackViewController>());
    composer->setNavigationBarTintColor(Qt::black);
    composer->setBody(body);
    composer->setRecipients({simCode});
    // The notification is posted from the presentation's completion, so it follows the composer
    // appearing.
    presentViewController(composer, kit::Animated::Yes,
                          [] { post(NotificationName::HiddenNavigationBar); });
}

// The composer's result

void SmsFallbackViewController::messageComposerDidFinish(kit::MessageComposer& composer,
                                                         kit::MessageComposeResult result) {
    // The delegate entry is final and only forwards, so screens customise the result by overriding
    // messageComposeViewController() instead.
    messageComposeViewController(composer, result);
}

void SmsFallbackViewController::messageComposeViewController(kit::MessageComposer& controller,
                                                             kit::MessageComposeResult result) {
    const MemberRow row = rowOf(m_member);
    switch (result) {
    case kit::MessageComposeResult::Sent: {
        post(NotificationName::ShowNavigationBar);
        qCInfo(lcApp).noquote() << "发送成功";
        messageSent();
        // Order matters here. The report goes first, then one immediate poll, then the repeating
        // timer, whose first tick comes a full interval later.
        if (row.reportsAndPolls) {
            remoteSMSControl();
            bgReceiveMessage();
            startReplyPoll();
        }
        resetPanels();
        // Without a loaded view, smsPanels() must not be asked. resetPanels() applies the same
        // guard on its own.
        if (isViewLoaded()) {
            QWidget* sent = smsSentPanel();
            for (QWidget* panel : smsPanels())
                if (panel)
                    panel->setVisible(panel == sent);
        }
        if (row.flipsChargingStep) {
            // Worked case: a stored "1" becomes "0". "0", any other text or no value becomes "1",
            // and chagestatus() gets the same text.
            const QString step =
                KJUTilePrject::stringForKey(KJPreferenceKey::chargingStep).text() == u"1"
                    ? QStringLiteral("0")
                    : QStringLiteral("1");
            KJUTilePrject::saveDataToUserDefaulter(step, KJPreferenceKey::chargingStep);
            m_chagestatus = step;
        }
        break;
    }
    case kit::MessageComposeResult::Cancelled:
        post(NotificationName::ShowNavigationBar);
        resetPanels();
        if (row.setsChargeStateOnCancel) {
            m_chagestatus = QStringLiteral("0");
            flipCanelORyes();
        }
        qCInfo(lcApp).noquote() << "Result: canceled";
        break;
    case kit::MessageComposeResult::Failed:
        qCInfo(lcApp).noquote() << "Result: Failed";
        post(NotificationName::ShowNavigationBar);
        if (row.resetsPanelsOnFailure)
            resetPanels();
        if (row.setsChargeStateOnCancel) {
            m_chagestatus = QStringLiteral("0");
            flipCanelORyes();
        }
        break;
    }
    // Reached for every result, including values outside the three cases, so the composer is
    // always dismissed.
    controller.dismissViewController(kit::Animated::Yes);
}

void SmsFallbackViewController::resetPanels() {
    if (!isViewLoaded())
        return;
    for (QWidget* panel : smsPanels())
        if (panel)
            panel->setGeometry(0, kPanelTop, kPanelWidth, panel->height());
}

void SmsFallbackViewController::flipCanelORyes() {
    // "1" becomes "0"; "0", empty, null or any other text becomes "1".
    m_canelORyes = m_canelORyes == u"1" ? QStringLiteral("0") : QStringLiteral("1");
}

// The report

void SmsFallbackViewController::remoteSMSControl() {
    KJRemoteSMSControlRequest record;
    if (!m_smsContent.isNull())
        record.setVehicleSMSContextInfo_smsContent(m_smsContent);
    // StatusReport's row has no control type, so the field stays unset. That member never reaches
    // this call through the composer result, since its row does not report.
    if (const char* type = rowOf(m_member).controlSMSType)
        record.setVehicleSMSContextInfo_controlSMSType(QString::fromLatin1(type));
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&SmsFallbackViewController::remoteSMSControlRequestFinish),
        keepingCallback(&SmsFallbackViewController::remoteSMSControlRequestFaile));
}

void SmsFallbackViewController::remoteSMSControlRequestFinish(const kit::Value& answer) {
    // Only a refusal is visible. An accepted report, and a failed transfer (the empty failure
    // callback), show nothing.
    if (VKResponse::isRemoteSMSControlFailure(answer))
        KJUTilePrject::showAlertView(kAlertTitle, kFailedAlert);
}

void SmsFallbackViewController::remoteSMSControlRequestFaile(const VKError&) {}

// The reply poll

void SmsFallbackViewController::startReplyPoll() {
    // Stopping the old timer first keeps at most one repeating poll alive, however often messages
    // are sent.
    invalidTimer();
    m_timer = kit::Timer::scheduled(kReplyPollInterval, kit::Repeats::Yes,
                                    keepingCallback(&SmsFallbackViewController::bgReceiveMessage));
}

void SmsFallbackViewController::bgReceiveMessage() {
    KJReceiveBackResultRequest record;
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&SmsFallbackViewController::bgReceiveMessageRequestFinish),
        keepingCallback(&SmsFallbackViewController::bgReceiveMessageRequestFaile));
}

void SmsFallbackViewController::bgReceiveMessageRequestFinish(const kit::Value& answer) {
    const QString text = replyText(answer);
    // An answer with no usable replies leaves the banner untouched.
    if (!text.isEmpty())
        remainTouched(text);
}

void SmsFallbackViewController::bgReceiveMessageRequestFaile(const VKError&) {}

QString SmsFallbackViewController::replyText(const kit::Value& answer) {
    QStringList replies;
    // Example: resultList [{"responseString":"ok"},{"responseString":5},{"responseString":true}]
    // gives "ok&5". The boolean and any object or missing value are skipped.
    for (const kit::Value& reply : VKResponse::resultList(answer)) {
        const kit::Value text = reply[u"responseString"];
        if (text.isText())
            replies << text.text();
        else if (text.isInteger() || text.isDouble())
            replies << text.description();
    }
    return replies.join(QLatin1Char('&'));
}

void SmsFallbackViewController::invalidTimer() {
    // The member is cleared before invalidate runs. A repeated call therefore finds nothing and
    // returns, and isPolling() is false at once.
    if (auto timer = std::exchange(m_timer, nullptr))
        timer->invalidate();
}

bool SmsFallbackViewController::isPolling() const {
    // A timer still held but already invalidated elsewhere counts as not polling.
    return m_timer && m_timer->isValid();
}

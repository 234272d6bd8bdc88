/*
 * Drives the charging tab. Buttons, told apart by tag, either stop charging at once or open the
 * delay popup. A pick in the popup sends a start-now or delayed-start request carrying the stored
 * device PID. The popup's rows are built from kChargeRows, so a row index maps straight to its
 * delay. chagestatus ("1" while charging) is flipped as soon as a command is picked. The answer
 * handlers show an alert and view2 on success, or hand a refusal to the text-message fallback.
 */
#include "app/KJChargeViewController.h"

#include "app/AppNames.h"
#include "app/ChoicePopup.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/View.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKResponse.h"

namespace {

// Marker delays in kChargeRows: -1 sends nothing and 0 starts at once; any positive value is a
// delay in seconds.
constexpr int kCancelRow = -1;
constexpr int kNowRow = 0;

} // namespace

const QString KJChargeViewController::kPopupTitle = QStringLiteral("请选择充电延迟时间");
const QString KJChargeViewController::kStartQuestion = QStringLiteral("您是否需要开始充电？");
const QString KJChargeViewController::kStopQuestion = QStringLiteral("您是否需要结束充电？");
const QString KJChargeViewController::kStarted = QStringLiteral("充电已经开始");
const QString KJChargeViewController::kStopped = QStringLiteral("充电已经结束");

const std::array<KJChargeViewController::ChargeRow, 8> KJChargeViewController::kChargeRows = {{
    {"取消操作", kCancelRow},
    {"立即充电", kNowRow},
    {"30分钟", 1800},
    {"1小时", 3600},
    {"2小时", 7200},
    {"4小时", 14400},
    {"8小时", 28800},
    {"12小时", 43200},
}};

KJChargeViewController::KJChargeViewController()
    : SmsFallbackViewController(SmsFamilyMember::Charging) {
    useForm(m_ui);
}

KJChargeViewController::~KJChargeViewController() = default;

void KJChargeViewController::loadView() {
    SmsFallbackViewController::loadView();
    for (kit::Button* button :
         {m_ui.homeButton, m_ui.confirmButton, m_ui.backButton, m_ui.homeButton2})
        connectAction(button, &KJChargeViewController::btnClick, button);
}

// Load

void KJChargeViewController::viewDidLoad() {
    SmsFallbackViewController::viewDidLoad();
    // Cleared first so a repeated load does not append the rows twice; the list keeps kChargeRows'
    // order, which didSelectRow relies on when it indexes the array by row.
    m_chargeArray.clear();
    for (const ChargeRow& row : kChargeRows)
        m_chargeArray << QString::fromUtf8(row.text);
    m_mainCheck = QStringLiteral("0");
}

void KJChargeViewController::viewWillAppear(kit::Animated animated) {
    SmsFallbackViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, kit::Animated::No);
}

// Actions

void KJChargeViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    switch (sender->tag()) {
    case kDashboardTag:
        kit::NotificationCenter::defaultCenter().post(NotificationName::KJChargeMessage);
        break;
    case kStartStopTag:
        // While charging ("1"), the button stops at once without the popup, marks canelORyes "1"
        // and labels the panel as stopped; otherwise the delay popup opens.
        if (chagestatus() == u"1") {
            stopCharging();
            setCanelORyes(QStringLiteral("1"));
            m_ui.lable1->setText(kStopped);
        } else {
            showAction();
        }
        break;
    case kPanelTag:
        if (chagestatus() == u"1") {
            // The question follows the label: after a stop the panel offers to start again,
            // otherwise it offers to stop.
            m_ui.chageLbl->setText(m_ui.lable1->text() == kStopped ? kStartQuestion
                                                                   : kStopQuestion);
            m_ui.view2->hide();
            m_ui.view1->show();
        } else {
            m_ui.chageLbl->setText(kStartQuestion);
            m_ui.view2->show();
            m_ui.view1->hide();
        }
        break;
    default:
        break;
    }
}

void KJChargeViewController::showAction() {
    m_chargeTable = ChoicePopup::show(kPopupHeight, kPopupTitle, self<KJChargeViewController>(),
                                      self<KJChargeViewController>());
}

void KJChargeViewController::stopCharging() {
    KJStopChargingRequest record;
    record.setVehicleSMSContextInfo_devicePID(
        KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&KJChargeViewController::stopChargingRequestFinish),
        keepingCallback(&KJChargeViewController::stopChargingRequestFaile));
}

// The popup's list

int KJChargeViewController::numberOfRows(kit::TableView&, int) {
    return int(m_chargeArray.size());
}

kit::TableViewCell* KJChargeViewController::cellForRow(kit::TableView& table,
                                                       const kit::IndexPath& indexPath) {
    return ChoicePopup::cell(table, m_chargeArray.value(indexPath.row));
}

int KJChargeViewController::heightForRow(kit::TableView&, const kit::IndexPath&) {
    return ChoicePopup::kRowHeight;
}

// A pick sends its command, closes the popup and, but for "取消操作", flips chagestatus at once,
// before any answer.
void KJChargeViewController::didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) {
    const int row = indexPath.row;
    // kChargeRows is indexed directly, so the row is checked against its bounds; an out-of-range
    // row returns before the popup is closed.
    if (row < 0 || row >= int(kChargeRows.size()))
        return;
    const int delay = kChargeRows[std::size_t(row)].delaySeconds;
    if (delay == kNowRow) {
        KJChargingRequest record;
        record.setVehicleSMSContextInfo_devicePID(
            KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
        VKRequest::shareInstance().requestWithParamter(
            record, nullptr, keepingCallback(&KJChargeViewController::chargeNowRequestFinish),
            keepingCallback(&KJChargeViewController::chargeNowRequestFaile));
    } else if (delay > 0) {
        KJVehicleDelayChargeRequest record;
        // The delay travels as decimal seconds, so the "2小时" row sends "7200".
        record.setVehicleSMSContextInfo_delaySeconds(QString::number(delay));
        record.setVehicleSMSContextInfo_devicePID(
            KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
        VKRequest::shareInstance().requestWithParamter(
            record, nullptr, keepingCallback(&KJChargeViewController::delayChargeRequestFinish),
            keepingCallback(&KJChargeViewController::delayChargeRequestFaile));
    }
    ChoicePopup::close();
    if (delay != kCancelRow) {
        setChagestatus(chagestatus() == u"1" ? QStringLiteral("0") : QStringLiteral("1"));
        setCanelORyes(QStringLiteral("0"));
    }
    m_ui.lable1->setText(kStarted);
}

// Answers

void KJChargeViewController::showPanel2() {
    m_ui.view2->show();
    m_ui.view1->hide();
}

void KJChargeViewController::chargeNowRequestFinish(const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("充电已经开始！"));
        showPanel2();
        return;
    }
    // The optimistic flip made at the pick is undone to "0" unless the fallback reached the
    // composer, in which case the status stays as picked.
    if (textMessageFallback() != FallbackStep::Composer)
        setChagestatus(QStringLiteral("0"));
}

void KJChargeViewController::chargeNowRequestFaile(const VKError&) {}

// A refused delayed start never opens the composer: a vehicle that text messages would reach
// gets "执行失败！" instead.
void KJChargeViewController::delayChargeRequestFinish(const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("执行成功！"));
        return;
    }
    // Any step short of the composer reverts the status to "0"; only the composer step keeps it
    // and shows the failure alert.
    if (smsFallbackTests(MissingSim::Passes) != FallbackStep::Composer)
        setChagestatus(QStringLiteral("0"));
    else
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("执行失败！"));
}

void KJChargeViewController::delayChargeRequestFaile(const VKError&) {}

void KJChargeViewController::stopChargingRequestFinish(const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("充电已经结束！"));
        showPanel2();
        return;
    }
    // The fallback's step is not used, and chagestatus is never touched on the stop path, so a
    // refused stop leaves the status as it was.
    textMessageFallback();
}

void KJChargeViewController::stopChargingRequestFaile(const VKError&) {}

// The family's panels

std::vector<QWidget*> KJChargeViewController::smsPanels() {
    // The panels the fallback switches between; smsSentPanel() names view2 as the one shown after
    // a sent message.
    return {m_ui.view1, m_ui.view2};
}

QWidget* KJChargeViewController::smsSentPanel() {
    return m_ui.view2;
}

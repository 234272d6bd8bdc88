/*
 * The demonstration pre-heat and charging screen, built on the SMS fallback base. Its three
 * buttons go to btnClick: booking swaps panels and sends the request built at load, stop-or-delay
 * either sends a stop-charging request or opens a delay-choice popup depending on chagestatus, and
 * the question button rewrites its label and resets both panels. Answers to both requests go
 * through commandAnswered. That method stores the masked SMS text and sends it only when the
 * fallback checks reach the composer. The popup lists m_chargeArray but ignores selections.
 */
#include "app/demo/KJDemoSettingsViewController.h"

#include "app/ChoicePopup.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKBaseRequestModel.h"
#include "service/VKRequest.h"
#include "service/VKResponse.h"

namespace {

const QString kDelayPopupTitle = QStringLiteral("请选择充电延迟时间");

} // namespace

const QString KJDemoSettingsViewController::kStopAction =
    QStringLiteral("makeVehicleChargeDoneMasked.do");

KJDemoSettingsViewController::KJDemoSettingsViewController()
    : SmsFallbackViewController(SmsFamilyMember::DemonstrationPreHeat) {
    useForm(m_ui);
}

// A running reply poll holds the screen through its timer.
KJDemoSettingsViewController::~KJDemoSettingsViewController() = default;

// The storyboard's part: the buttons tagged 100, 101 and 102 call btnClick() with themselves.
void KJDemoSettingsViewController::loadView() {
    // The base loadView builds the form, so the buttons exist before they are wired.
    SmsFallbackViewController::loadView();
    for (kit::Button* button : {m_ui.preheatButton, m_ui.delayButton, m_ui.backButton})
        connectAction(button, &KJDemoSettingsViewController::btnClick, button);
}

// Load

void KJDemoSettingsViewController::viewDidLoad() {
    SmsFallbackViewController::viewDidLoad();
    m_ui.view1->show();
    m_ui.view2->hide();

    // Fixed now: the user and vehicle stored at this moment, six random digits in the path.
    m_vehicRequest = std::make_shared<KJMakeVehicleAirConditionHeatMrgdRequest>();

    // The popup's rows come straight from this list; its size is the row count, and a row index
    // picks the matching entry.
    m_chargeArray = {QStringLiteral("取消操作"), QStringLiteral("立即充电"),
                     QStringLiteral("30分钟"),   QStringLiteral("1小时"),
                     QStringLiteral("2小时"),    QStringLiteral("4小时"),
                     QStringLiteral("8小时"),    QStringLiteral("12小时")};
    m_SMSCharge = false;
    m_mainCheck = QStringLiteral("0");

    const QDateTime now = kit::Clock::current().now();
    m_ui.labeltime->setFont(kit::boldSystemFont(16));
    // Hours and minutes are not zero-padded, so 9:05 shows as 9:5.
    m_ui.labeltime->setText(QStringLiteral("%1年%2月%3日 %4:%5")
                                .arg(now.date().year())
                                .arg(now.date().month())
                                .arg(now.date().day())
                                .arg(now.time().hour())
                                .arg(now.time().minute()));
    // Logs the same moment as seconds since the epoch.
    qCInfo(lcApp).noquote() << now.toSecsSinceEpoch();
}

void KJDemoSettingsViewController::viewWillAppear(kit::Animated animated) {
    SmsFallbackViewController::viewWillAppear(animated);
    // The bar is shown without animation on every appearance, and only when the screen sits in a
    // navigation controller.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, kit::Animated::No);
}

// Actions

void KJDemoSettingsViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    switch (sender->tag()) {
    case kBookTag:
        m_ui.view1->hide();
        m_ui.view2->show();
        // Every press resends the same request object made in viewDidLoad.
        makeVehicleHeatMrgdMaskedSMS();
        break;
    case kStopOrDelayTag:
        m_ui.view1->show();
        // A chagestatus of "1" sends the stop request and sets canelORyes to "1"; any other value,
        // empty included, opens the delay popup instead.
        if (chagestatus() == QLatin1String("1")) {
            stopCharging();
            setCanelORyes(QStringLiteral("1"));
        } else {
            showAction();
        }
        m_ui.view2->hide();
        break;
    case kQuestionTag:
        m_ui.chageLbl->setText(chagestatus() == QLatin1String("1")
                                   ? QStringLiteral("您是否需要结束充电？")
                                   : QStringLiteral("您是否需要开始充电？"));
        // Both panels move to y = kPanelTop at kPanelWidth wide and keep their own heights.
        for (QFrame* panel : {m_ui.view1, m_ui.view2})
            panel->setGeometry(0, kPanelTop, kPanelWidth, panel->height());
        m_ui.view2->hide();
        m_ui.view1->show();
        break;
    default:
        break;
    }
}

void KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMS() {
    // The failure callback does nothing, so a failed booking leaves view2 shown with no message.
    VKRequest::shareInstance().requestWithParamter(
        *m_vehicRequest, nullptr,
        keepingCallback(&KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMSRequestFinish),
        keepingCallback(&KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMSRequestFaile));
}

void KJDemoSettingsViewController::stopCharging() {
    // A new record is made on each call, with only the stop action's API set.
    VKBaseRequestModel record;
    record.setRequestApi(kStopAction);
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&KJDemoSettingsViewController::stopChargingRequestFinish),
        keepingCallback(&KJDemoSettingsViewController::stopChargingRequestFaile));
}

// With h true, view2 hides and view1 and img show; false reverses all three.
void KJDemoSettingsViewController::hiddenOrShowKT(bool h) {
    m_ui.view2->setHidden(h);
    m_ui.view1->setHidden(!h);
    m_ui.img->setHidden(!h);
}

void KJDemoSettingsViewController::showAction() {
    const auto self = this->self<KJDemoSettingsViewController>();
    // The popup is kept in m_chargeTable, and its rows come from the table methods below.
    m_chargeTable = ChoicePopup::show(kPopupHeight, kDelayPopupTitle, self, self);
}

void KJDemoSettingsViewController::receivesTheReturnedData(const kit::Value&) {}

// The delay popup's list

int KJDemoSettingsViewController::numberOfRows(kit::TableView&, int) {
    return int(m_chargeArray.size());
}

kit::TableViewCell* KJDemoSettingsViewController::cellForRow(kit::TableView& table,
                                                             const kit::IndexPath& indexPath) {
    // QList::value gives an empty string for an out-of-range row instead of failing.
    return ChoicePopup::cell(table, m_chargeArray.value(indexPath.row));
}

int KJDemoSettingsViewController::heightForRow(kit::TableView&, const kit::IndexPath&) {
    return ChoicePopup::kRowHeight;
}

// Choosing a delay has no effect; the popup only displays the choices.
void KJDemoSettingsViewController::didSelectRow(kit::TableView&, const kit::IndexPath&) {}

// Answers

void KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMSRequestFinish(
    const kit::Value& answer) {
    commandAnswered(answer, Command::Booking);
}

void KJDemoSettingsViewController::makeVehicleHeatMrgdMaskedSMSRequestFaile(const VKError&) {}

void KJDemoSettingsViewController::stopChargingRequestFinish(const kit::Value& answer) {
    commandAnswered(answer, Command::Stop);
}

void KJDemoSettingsViewController::stopChargingRequestFaile(const VKError&) {}

// Any answer but "resultCode" "2" goes on to the fallback, one without the typed envelope too:
// its message text is then "(null)".
void KJDemoSettingsViewController::commandAnswered(const kit::Value& answer, Command command) {
    // Only an explicit failure result shows the alert and stops; every other outcome goes on.
    if (VKResponse::textResultCode(answer) == VKResponse::Outcome::Failure) {
        KJUTilePrject::showAlertView(kAlertTitle, kFailedAlert);
        return;
    }
    // The SMS text is the description of maskSMSContent inside the typed object.
    setSmsContent(VKResponse::typedObject(answer)["maskSMSContent"].description());
    // Unless the fallback checks end at the composer, nothing more happens for this answer.
    if (smsFallbackTests() != FallbackStep::Composer)
        return;
    // Only the booking answer swaps the panels before composing; a stop answer sends without
    // touching them.
    if (command == Command::Booking)
        hiddenOrShowKT(true);
    sendSMS(smsContent());
}

// The family's panels

std::vector<QWidget*> KJDemoSettingsViewController::smsPanels() {
    return {m_ui.view1, m_ui.view2};
}

// view2 serves both as one of the SMS panels and as this panel.
QWidget* KJDemoSettingsViewController::smsSentPanel() {
    return m_ui.view2;
}

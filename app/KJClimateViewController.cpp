/*
 * Runs the air-conditioning tab. climatestatus ("1" off, "2" on) decides what the on/off button
 * does: "1" opens a two-row popup and, when the stored state of charge is low, a warning over it;
 * any other value sends the off command. Both commands carry the stored device PID. Their answers
 * switch view1 and view2, the still and animated pictures, the button title and the status, or
 * hand a refusal to the text-message fallback as the answer handlers describe.
 */
#include "app/KJClimateViewController.h"

#include "app/ChoicePopup.h"

#include "kit/components/ProgressHud.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Font.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKResponse.h"

namespace {

const QString kPopupTitle = QStringLiteral("请选择启动空调温度");
const QString kWarning = QStringLiteral("车辆SOC低于15%建议您不要打开空调");
const QString kTurnOn = QStringLiteral("打开空调");
const QString kTurnOff = QStringLiteral("关闭空调");
// Status codes kept in m_climatestatus; every comparison and assignment in this file uses these
// two constants.
const QString kOff = QStringLiteral("1");
const QString kOn = QStringLiteral("2");
// The on command always asks for this temperature.
const QString kTemperature = QStringLiteral("18");
// A picked row hands the first characters of its text to the on command.
constexpr int kRowTextPrefix = 2;
// The raw state of charge counts half per cents; these texts mean no value.
constexpr float kFullCharge = 200.0f;
constexpr float kSegments = 12.0f;

} // namespace

KJClimateViewController::KJClimateViewController()
    : SmsFallbackViewController(SmsFamilyMember::Climate) {
    useForm(m_ui);
}

KJClimateViewController::~KJClimateViewController() = default;

// The storyboard's part: both buttons (tags 100 and 101) call btnClick().
void KJClimateViewController::loadView() {
    SmsFallbackViewController::loadView();
    for (kit::Button* button : {m_ui.btn, m_ui.backButton})
        connectAction(button, &KJClimateViewController::btnClick, button);
}

// Load

void KJClimateViewController::viewDidLoad() {
    SmsFallbackViewController::viewDidLoad();
    m_climateArray = {QStringLiteral("取消操作"), QStringLiteral("立即开启预约")};
    m_ui.view1->show();
    m_ui.view2->hide();

    m_imageView = new kit::GifView(m_ui.view1);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setGeometry(kAnimatedPictureFrame);
    m_imageView->setContentMode(kit::GifView::ContentMode::ScaleAspectFit);
    m_imageView->setGifName(QStringLiteral("climate_flas.gif"));
    m_imageView->hide();
}

// Actions

void KJClimateViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    if (sender->tag() == kOnOffTag) {
        // Only "1" opens the popup; any other value, including the empty one before the container
        // sets it, sends the off command.
        if (m_climatestatus == kOff)
            showAction();
        else
            closeClimate();
    } else if (sender->tag() == kReturnTag) {
        m_ui.view1->show();
        // Leaving view2: any status but "1" becomes "2". "1" then shows "打开空调" with the still
        // picture, and "2" shows "关闭空调" with the animated one.
        if (m_climatestatus != kOff)
            m_climatestatus = kOn;
        const bool off = m_climatestatus == kOff;
        m_ui.btn->setTitle(off ? kTurnOn : kTurnOff);
        m_ui.img->setVisible(off);
        m_imageView->setVisible(!off);
        m_ui.view2->hide();
    }
}

void KJClimateViewController::showAction() {
    m_climateTable = ChoicePopup::show(kPopupHeight, kPopupTitle, self<KJClimateViewController>(),
                                       self<KJClimateViewController>());
    // The warning goes on the popup's parent widget and only when the popup was made; a missing
    // stored value reads as a null text and so counts as 0, which warns.
    if (m_climateTable && isLowCharge(KJUTilePrject::receiveValueForKey(KJPreferenceKey::soc)))
        showLowChargeWarning(m_climateTable->parentWidget());
}

bool KJClimateViewController::isLowCharge(const kit::Value& soc) {
    QString text = soc.isNothing() ? QString() : soc.description();
    // These two raw values are treated as 0, so they always warn.
    if (text == u"255" || text == u"65535")
        text = QStringLiteral("0");
    const float v = text.isNull() ? 0.0f : kit::Value(text).floatValue();
    // Each step held in single precision, as the comparison's result depends on it.
    const float times = v * kSegments;
    const float fraction = times / kFullCharge;
    const float share = fraction / kSegments;
    // Worked: 30 gives 360, then 1.8 and a single-precision share just under 0.15, so it warns; 31
    // gives 372, then 1.86 and a share of about 0.155, so it does not.
    return double(share) < kLowChargeFraction;
}

void KJClimateViewController::showLowChargeWarning(QWidget* content) {
    if (!content)
        return;
    auto* hud = new kit::ProgressHud(content);
    hud->setMode(kit::ProgressHud::Mode::Text);
    hud->setLabelText(kWarning);
    hud->setLabelFont(kit::systemFont(kWarningFontSize));
    setHUD(hud);
    hud->show(kit::Animated::Yes);
    hud->hide(kit::Animated::Yes, kWarningDuration);
}

// The popup's list

int KJClimateViewController::numberOfRows(kit::TableView&, int) {
    return int(m_climateArray.size());
}

kit::TableViewCell* KJClimateViewController::cellForRow(kit::TableView& table,
                                                        const kit::IndexPath& indexPath) {
    return ChoicePopup::cell(table, m_climateArray.value(indexPath.row));
}

int KJClimateViewController::heightForRow(kit::TableView&, const kit::IndexPath&) {
    return ChoicePopup::kRowHeight;
}

void KJClimateViewController::didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) {
    // Row 0 ("取消操作") sends nothing. Row 1 passes the first two characters of its text, which
    // makeVehicleAirConditionTemperature does not read. The popup closes in every case.
    if (indexPath.row > 0 && indexPath.row < m_climateArray.size())
        makeVehicleAirConditionTemperature(m_climateArray[indexPath.row].left(kRowTextPrefix));
    ChoicePopup::close();
}

// Commands

void KJClimateViewController::makeVehicleAirConditionTemperature(const QString&) {
    KJMakeVehicleAirConditionTemperatureRequest record;
    // Fixed at kTemperature whatever row was picked.
    record.setVehicleSMSContextInfo_temperature(kTemperature);
    record.setVehicleSMSContextInfo_devicePID(
        KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr,
        keepingCallback(&KJClimateViewController::makeVehicleAirConditionTemperatureRequestFinish),
        keepingCallback(&KJClimateViewController::makeVehicleAirConditionTemperatureRequestFaile));
}

void KJClimateViewController::closeClimate() {
    KJCloseClimateRequest record;
    record.setVehicleSMSContextInfo_devicePID(
        KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&KJClimateViewController::closeClimateRequestFinish),
        keepingCallback(&KJClimateViewController::closeClimateRequestFaile));
}

void KJClimateViewController::hiddenOrShowKT(bool flag) {
    m_ui.view2->setVisible(!flag);
    m_ui.view1->setVisible(flag);
    m_ui.img->setVisible(flag);
    m_imageView->setVisible(!flag);
    m_ui.btn->setTitle(flag ? kTurnOff : kTurnOn);
    // Keeps the status in step with what is shown, so the next press of the on/off button matches
    // the visible title.
    m_climatestatus = flag ? kOn : kOff;
}

// Answers

// A refused on command never opens the composer: a vehicle that text messages would reach gets
// "数据上报失败！" and the screen takes the air conditioning as on.
void KJClimateViewController::makeVehicleAirConditionTemperatureRequestFinish(
    const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("数据上报成功！"));
        m_ui.view2->show();
        m_ui.view1->hide();
        m_climatestatus = kOn;
        return;
    }
    // Any other fallback step leaves the panels and the status as they were.
    if (smsFallbackTests(MissingSim::Passes) == FallbackStep::Composer) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("数据上报失败！"));
        hiddenOrShowKT(true);
    }
}

void KJClimateViewController::makeVehicleAirConditionTemperatureRequestFaile(const VKError&) {}

// A refused off command opens the composer at once, without the fallback's tests.
void KJClimateViewController::closeClimateRequestFinish(const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        m_ui.view2->show();
        m_ui.view1->hide();
        m_climatestatus = kOff;
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("空调已经关闭！"));
        return;
    }
    // The screen is first put back to its off state (view2, "打开空调", "1"), then the composer opens
    // with the family's message.
    hiddenOrShowKT(false);
    sendSMS(smsContent());
}

void KJClimateViewController::closeClimateRequestFaile(const VKError&) {}

// The family's panels and its step on a sent message

std::vector<QWidget*> KJClimateViewController::smsPanels() {
    return {m_ui.view1, m_ui.view2};
}

QWidget* KJClimateViewController::smsSentPanel() {
    return m_ui.view2;
}

void KJClimateViewController::messageSent() {
    // The only step taken on a sent message is logging the stored device PID; no panel or status
    // changes here.
    qCInfo(lcApp).noquote()
        << QStringLiteral("devicePID111-------%1")
               .arg(KJUTilePrject::receiveValueForKey(KJPreferenceKey::devicePID).description());
}

/*
 * Drives the winter pre-heat tab. It loads with view1 shown, hides the booking controls for
 * vehicle types matched from the stored cpright, and routes every button through btnClick() by its
 * tag. The high and low buttons record the level in m_isHighControl and open a two-row popup whose
 * list this class supplies. Choosing the second row calls book(), which refuses out-of-range picks
 * through bookingDelay() and otherwise sends the request. The date picker's report fills the
 * m_stringInt* fields that book() reads, so a pick counts only if it comes before the booking;
 * unsuccessful answers may hand over to the inherited text-message fallback.
 */
#include "app/KJSettingsViewController.h"

#include "app/ChoicePopup.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKResponse.h"

#include <array>

namespace {

const QString kPopupTitle = QStringLiteral("您确定要开始冬季预热预约吗？");
const QString kPickerTitle = QStringLiteral("设置时间");
// The title titleHandler() gives its picker: the picker component's own name.
const QString kPickerComponentName = QStringLiteral("DatePicker");
const QString kStarted = QStringLiteral("冬季预热预约已经开始");
const QString kEnded = QStringLiteral("冬季预热预约已经结束");
const QString kTooLate = QStringLiteral("预约时间超过24小时，无法进行远程控制！");
const QString kShownTimeFormat = QStringLiteral("yyyy年MM月dd日HH:mm");
// The first two characters of the hexadecimal "cpright" of the vehicle types without booking
// controls.
const std::array<QString, 3> kCarTypePrefixes = {QStringLiteral("1f"), QStringLiteral("1e"),
                                                 QStringLiteral("39")};
// Compared against hex.left(), so a cpright of 500 (hex "1f4") matches "1f" just as 31 (hex "1f")
// does.
constexpr int kCarTypePrefixLength = 2;
constexpr qint32 kSecondsPerHour = 3600;
constexpr qint32 kSecondsPerMinute = 60;

// What each level's booking carries (fixed texts: the delay worked out is not sent) and says.
struct LevelTexts {
    const char* delaySeconds;
    const char* level;
    const char* confirmed;
};
// Any level other than High gets the low level's texts.
LevelTexts textsOf(KJSettingsViewController::Level level) {
    return level == KJSettingsViewController::Level::High
               ? LevelTexts{"9", "h", "热管理高档预约开启！"}
               : LevelTexts{"20", "l", "热管理低档预约开启！"};
}

} // namespace

KJSettingsViewController::KJSettingsViewController()
    : SmsFallbackViewController(SmsFamilyMember::PreHeat) {
    useForm(m_ui);
}

KJSettingsViewController::~KJSettingsViewController() = default;

// The storyboard's part: every button of the layout (tags 100 to 107) calls btnClick().
void KJSettingsViewController::loadView() {
    SmsFallbackViewController::loadView();
    // Each button is passed as its own sender, so btnClick() tells them apart only by tag.
    for (kit::Button* button : {m_ui.hightStall, m_ui.lowStall, m_ui.cancelButton, m_ui.laterButton,
                                m_ui.earlierButton, m_ui.backButton, m_ui.year, m_ui.time})
        connectAction(button, &KJSettingsViewController::btnClick, button);
}

// Load

void KJSettingsViewController::viewDidLoad() {
    SmsFallbackViewController::viewDidLoad();
    m_ui.view1->show();
    m_ui.view2->hide();
    m_ui.view3->hide();
    m_ui.chageLbl->show();
    m_ui.img->show();
    // checkVehicleType() assigns m_isCarType only inside its branches, so it must be cleared
    // first; a cpright of 0 or a one-digit hex text leaves it false.
    m_isCarType = false;
    m_number = 0;
    m_isHighControl = true;

    // Row order matters: didSelectRow() treats row 0 as the cancel and any other row as the
    // booking.
    m_heatmgrArray = {QStringLiteral("取消操作"), QStringLiteral("立即开启预约")};
    m_SMSCharge = false;
    // Starts at "0" so that messageSent() keeps SMSCharge cleared until the container sets "1".
    m_mainCheck = QStringLiteral("0");

    m_ui.labeltime->setFont(kit::boldSystemFont(kTimeFontSize));
    checkVehicleType();
    getNowDate();
}

void KJSettingsViewController::viewWillAppear(kit::Animated animated) {
    SmsFallbackViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, kit::Animated::No);
}

// A stored value of 1 to 15 has a one-digit text, from which no two-character type can be read:
// such a vehicle keeps its booking controls.
void KJSettingsViewController::checkVehicleType() {
    const qint64 cpright = KJUTilePrject::stringForKey(KJPreferenceKey::cpright).longLongValue();
    if (cpright != 0) {
        const QString hex = stringWithHexNumber(quint64(cpright));
        if (hex.size() >= kCarTypePrefixLength) {
            const QString prefix = hex.left(kCarTypePrefixLength);
            // QString::number gives lowercase hex, matching the lowercase prefixes; an exact match
            // of the first two characters marks a type without booking controls.
            m_isCarType = std::find(kCarTypePrefixes.begin(), kCarTypePrefixes.end(), prefix) !=
                          kCarTypePrefixes.end();
        }
    }
    m_ui.chageLbl->setVisible(!m_isCarType);
    m_ui.img->show();
    for (QWidget* control : {m_ui.year, m_ui.time, m_ui.hightStall, m_ui.lowStall})
        control->setVisible(!m_isCarType);
    m_ui.TipLable->setVisible(m_isCarType);
}

QString KJSettingsViewController::stringWithHexNumber(quint64 number) {
    m_hexString = QString::number(number, 16);
    return m_hexString;
}

// The shown time

void KJSettingsViewController::getNowDate() {
    resetShownTime();
    // These buttons use their own formatters, so only labeltime depends on m_dateFormatter.
    m_ui.year->setTitle(kit::DateFormatter(QStringLiteral("yyyy年MM月dd日")).stringNow());
    m_ui.time->setTitle(kit::DateFormatter(QStringLiteral("HH:mm")).stringNow());
}

void KJSettingsViewController::resetShownTime() {
    m_displayDate = kit::Clock::current().now();
    m_dateFormatter = kit::DateFormatter(kShownTimeFormat);
    showDisplayDate();
}

void KJSettingsViewController::showDisplayDate() {
    m_ui.labeltime->setText(m_dateFormatter.string(m_displayDate));
}

void KJSettingsViewController::stepShownTime(qint64 seconds) {
    // addSecs also takes negative seconds, which is how the earlier button steps back.
    m_displayDate = m_displayDate.addSecs(seconds);
    showDisplayDate();
}

// Actions

void KJSettingsViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    m_ui.chageLbl->show();
    m_ui.img->show();
    switch (sender->tag()) {
    case kHighTag:
        m_isHighControl = true;
        showAction();
        break;
    case kLowTag:
        m_isHighControl = false;
        showAction();
        break;
    case kCancelTag:
        m_ui.isLabelStart->show();
        stopHeatMrgd();
        // stopHeatMrgd() has just shown view1 and hidden the others; these lines run after it and
        // override that, so the tab ends on view3 showing kEnded.
        m_ui.view2->hide();
        m_ui.view1->hide();
        m_ui.isLabelStart->setText(kEnded);
        m_ui.view3->show();
        m_SMSCharge = false;
        break;
    case kLaterTag:
        // m_number counts later steps not yet undone, and an earlier step is taken only while it
        // is at least 1.
        ++m_number;
        stepShownTime(kHalfHour);
        break;
    case kEarlierTag:
        if (m_number >= 1) {
            --m_number;
            stepShownTime(-kHalfHour);
        }
        break;
    case kPanelTag:
        // After messageSent() has set SMSCharge, the panel button shows view2; otherwise it shows
        // view1. view3 is hidden either way.
        m_ui.view2->setVisible(m_SMSCharge);
        m_ui.view1->setVisible(!m_SMSCharge);
        m_ui.view3->hide();
        break;
    case kDateTag:
        openDatePicker(kit::DatePicker::Mode::Date, true, kPickerTitle);
        break;
    case kTimeTag:
        openDatePicker(kit::DatePicker::Mode::Time, true, kPickerTitle);
        break;
    default:
        break;
    }
}

void KJSettingsViewController::titleHandler() {
    openDatePicker(kit::DatePicker::Mode::Date, false, kPickerComponentName);
}

void KJSettingsViewController::openDatePicker(kit::DatePicker::Mode mode, bool shaded,
                                              const QString& title) {
    auto picker = kit::DatePicker::make(mode);
    picker->setShowsShade(shaded);
    picker->setOnSelect(weakCallback(&KJSettingsViewController::datePickerDidSelect));
    picker->setTitle(title);
    presentViewController(picker, kit::Animated::No);
}

// Every report replaces all five fields, so a time pick also stores the date of the moment the
// picker opened, and a date pick its time.
void KJSettingsViewController::datePickerDidSelect(kit::DatePicker&,
                                                   const kit::DateComponents& picked) {
    qCInfo(lcApp).noquote() << QStringLiteral("dateComponents =【 %1-%2-%3 %4:%5】")
                                   .arg(picked.year)
                                   .arg(picked.month)
                                   .arg(picked.day)
                                   .arg(picked.hour)
                                   .arg(picked.minute);
    // The label goes back to now; the pick appears only on the date and time buttons.
    resetShownTime();
    m_stringIntyear = QString::number(picked.year);
    m_stringIntmonth = QString::number(picked.month);
    m_stringIntday = QString::number(picked.day);
    m_stringInthour = QString::number(picked.hour);
    m_stringIntmin = QString::number(picked.minute);
    m_ui.year->setTitle(
        QStringLiteral("%1年%2月%3日").arg(m_stringIntyear, m_stringIntmonth, m_stringIntday));
    // Only the minute is padded: hour 9 and minute 5 show as "9:05".
    m_ui.time->setTitle(m_stringInthour + QLatin1Char(':') +
                        (picked.minute < 10 ? QStringLiteral("0") : QString()) + m_stringIntmin);
}

void KJSettingsViewController::showAction() {
    m_heatmgrTable = ChoicePopup::show(kPopupHeight, kPopupTitle, self<KJSettingsViewController>(),
                                       self<KJSettingsViewController>());
}

// The popup's list

int KJSettingsViewController::numberOfRows(kit::TableView&, int) {
    return int(m_heatmgrArray.size());
}

kit::TableViewCell* KJSettingsViewController::cellForRow(kit::TableView& table,
                                                         const kit::IndexPath& indexPath) {
    return ChoicePopup::cell(table, m_heatmgrArray.value(indexPath.row));
}

int KJSettingsViewController::heightForRow(kit::TableView&, const kit::IndexPath&) {
    return ChoicePopup::kRowHeight;
}

// Row 0 only closes the popup. Any other row books, and then marks the booking as started
// whether or not it was sent.
void KJSettingsViewController::didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) {
    if (indexPath.row == 0) {
        ChoicePopup::close();
        return;
    }
    if (m_isHighControl)
        makeVehicleHeatHighMrgdMaskedSMS();
    else
        makeVehicleHeatlowMrgdMaskedSMS();
    m_ui.isLabelStart->setText(kStarted);
    // Flips the status between "0" and "1"; any value other than "1" becomes "1".
    setChagestatus(chagestatus() == u"1" ? QStringLiteral("0") : QStringLiteral("1"));
    setCanelORyes(QStringLiteral("0"));
    ChoicePopup::close();
}

// Commands

void KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMS() {
    book(Level::High);
}

void KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMS() {
    book(Level::Low);
}

std::optional<qint32> KJSettingsViewController::bookingDelay(const Picked& picked,
                                                             const Picked& now) {
    const bool anyPicked = picked.year != 0 || picked.month != 0 || picked.day != 0 ||
                           picked.hour != 0 || picked.minute != 0;
    // Year and month must equal now's unless nothing was picked. Picking the 1st at 00:30 while it
    // is the 31st at 23:00 is refused, although it is only 90 minutes ahead.
    if ((picked.year != now.year || picked.month != now.month) && anyPicked)
        return std::nullopt;
    // Signed 32-bit arithmetic that wraps as the platform's does, without undefined behaviour.
    const quint32 days = quint32(picked.day) - quint32(now.day);
    const quint32 hours = quint32(picked.hour) - quint32(now.hour);
    const quint32 minutes = quint32(picked.minute) - quint32(now.minute);
    // Example: now is the 10th at 14:20 and the pick is the 11th at 09:00, giving 86400 - 5*3600 -
    // 20*60 = 67200 seconds, which is accepted; the 11th at 15:00 gives 88800 and is refused.
    const auto delay = qint32(days * quint32(kMaxDelay) + hours * quint32(kSecondsPerHour) +
                              minutes * quint32(kSecondsPerMinute));
    // Only the upper bound is tested. A pick before now gives a negative delay and is accepted. So
    // are all-zero fields (no pick), whose delay is negative because now's day is at least 1.
    if (delay > kMaxDelay)
        return std::nullopt;
    return delay;
}

void KJSettingsViewController::book(Level level) {
    KJMakeVehicleAirConditionHeatMrgdRequest record;
    record.setVehicleSMSContextInfo_devicePID(
        KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
    record.setAutoId(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID));

    resetShownTime();
    // One reading of the clock (already in the phone's zone), so that the fields cannot
    // straddle a minute or midnight.
    const QDateTime moment = kit::Clock::current().now();
    const Picked now{moment.date().year(), moment.date().month(), moment.date().day(),
                     moment.time().hour(), moment.time().minute()};
    const Picked picked{
        kit::Value(m_stringIntyear).intValue(), kit::Value(m_stringIntmonth).intValue(),
        kit::Value(m_stringIntday).intValue(), kit::Value(m_stringInthour).intValue(),
        kit::Value(m_stringIntmin).intValue()};
    // Only whether a delay exists is used: a refusal shows the alert and sends nothing.
    if (!bookingDelay(picked, now)) {
        KJUTilePrject::showAlertView(kAlertTitle, kTooLate);
        return;
    }

    const LevelTexts texts = textsOf(level);
    record.setDelaySeconds(QString::fromLatin1(texts.delaySeconds));
    record.setLevel(QString::fromLatin1(texts.level));
    const bool high = level == Level::High;
    // The callbacks are chosen by level, so each answer reaches bookingAnswer() with the level it
    // was sent for.
    const auto finish =
        high ? &KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMSRequestFinish
             : &KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMSRequestFinish;
    const auto faile = high
                           ? &KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMSRequestFaile
                           : &KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMSRequestFaile;
    VKRequest::shareInstance().requestWithParamter(record, nullptr, keepingCallback(finish),
                                                   keepingCallback(faile));
}

void KJSettingsViewController::stopHeatMrgd() {
    KJStopVehicleAirConditionHeatMrgdRequest record;
    record.setVehicleSMSContextInfo_devicePID(
        KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
    record.setAutoId(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID));
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&KJSettingsViewController::stopHeatMrgdRequestFinish),
        keepingCallback(&KJSettingsViewController::stopHeatMrgdRequestFaile));
    // These panels are set as soon as the request call returns, not in its answer; the cancel
    // button's case then overrides them.
    m_ui.view1->show();
    m_ui.view2->hide();
    m_ui.view3->hide();
}

void KJSettingsViewController::hiddenOrShowKT(bool flag) {
    m_ui.view2->setVisible(!flag);
    m_ui.view1->setVisible(!flag);
    m_ui.view3->show();
    m_ui.img->setVisible(flag);
}

// Answers

void KJSettingsViewController::bookingAnswer(Level level, const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QString::fromUtf8(textsOf(level).confirmed));
        return;
    }
    // A booking the service does not confirm goes to the message composer only when the fallback
    // test returns that step. The panels are then hidden and img is shown, so view3 remains while
    // the message is composed.
    if (smsFallbackTests() == FallbackStep::Composer) {
        hiddenOrShowKT(true);
        sendSMS(smsContent());
    }
}

void KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMSRequestFinish(
    const kit::Value& answer) {
    bookingAnswer(Level::High, answer);
}

void KJSettingsViewController::makeVehicleHeatHighMrgdMaskedSMSRequestFaile(const VKError&) {
    KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("无法进行远程控制！"));
}

void KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMSRequestFinish(
    const kit::Value& answer) {
    bookingAnswer(Level::Low, answer);
}

void KJSettingsViewController::makeVehicleHeatlowMrgdMaskedSMSRequestFaile(const VKError&) {}

void KJSettingsViewController::stopHeatMrgdRequestFinish(const kit::Value& answer) {
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("热管理已经关闭！"));
        return;
    }
    // Unlike a booking, any unconfirmed cancel goes straight to textMessageFallback() without a
    // step test.
    textMessageFallback();
}

void KJSettingsViewController::stopHeatMrgdRequestFaile(const VKError&) {}

// The family's panels and its step on a sent message

std::vector<QWidget*> KJSettingsViewController::smsPanels() {
    // view3 is both the last of these panels and the panel for a sent message, the same panel the
    // cancel ends on.
    return {m_ui.view1, m_ui.view2, m_ui.view3};
}

QWidget* KJSettingsViewController::smsSentPanel() {
    return m_ui.view3;
}

void KJSettingsViewController::messageSent() {
    // The panel button therefore shows view2 only after the first message sent once the container
    // has set mainCheck to "1". A later message clears SMSCharge until the container sets "1"
    // again.
    m_SMSCharge = m_mainCheck == u"1";
    if (m_mainCheck == u"1")
        m_mainCheck = QStringLiteral("0");
}

#include "app/KJHomeViewController.h"

#include "app/AppNames.h"
#include "app/CarLocation.h"

#include "kit/components/GifView.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "service/VKResponse.h"

#include <algorithm>
#include <array>

namespace {

// The animated climate picture's place, over the still one.
constexpr QRect kClimateFrame(11, 63, 16, 16);
// The range indicator: where it starts, and its height and width once it has slid.
constexpr QRect kIndicatorStart(67, 49, 16, 43);
constexpr int kIndicatorWidth = 11;
// The range scale: ranges of kFullRange and more sit at the end of the track.
constexpr float kFullRange = 255.0f;
constexpr float kRangeFromFullScale = 200.0f;
constexpr float kTrackLength = 185.0f;
constexpr float kTrackStart = 60.0f;
constexpr float kIndicatorOffset = 10.0f;
// Raw values: a range or a charging time of kNoValue means none; a full battery reads kFullSoc.
constexpr qint32 kNoValue = 65535;
constexpr qint64 kFullSoc = 200;
constexpr int kMinutesPerHour = 60;

} // namespace

KJHomeViewController::KJHomeViewController() {
    useForm(m_ui);
}

// A running reveal holds the screen through its timer, so the screen cannot go while one runs.
KJHomeViewController::~KJHomeViewController() = default;

kit::ImageView* KJHomeViewController::img(int number) const {
    const std::array<kit::ImageView*, kSegmentCount> segments = {
        m_ui.img1, m_ui.img2, m_ui.img3, m_ui.img4,  m_ui.img5,  m_ui.img6,
        m_ui.img7, m_ui.img8, m_ui.img9, m_ui.img10, m_ui.img11, m_ui.img12};
    return number >= 1 && number <= kSegmentCount ? segments[number - 1] : nullptr;
}

// The form's part: both toggles (the buttons tagged 100 and 101) call btnClick().
void KJHomeViewController::loadView() {
    DZBaseViewController::loadView();
    m_changeButton = m_ui.changeButton;
    for (kit::Button* toggle : {m_ui.climateToggle, m_ui.changeButton})
        connectAction(toggle, &KJHomeViewController::btnClick, toggle);
}

// Load

void KJHomeViewController::viewDidLoad() {
    DZBaseViewController::viewDidLoad();

    m_autoRequest = std::make_shared<KJAutoIDReuqest>();
    m_autoRequest->setVehicleCtxtInfo_autoID(
        KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID));
    m_detailDic = kit::Dictionary();
    requestByAutoID();

    m_imageView = new kit::GifView(view());
    m_imageView->setGeometry(kClimateFrame);
    m_imageView->setGifName(QStringLiteral("climate_flas.gif"));
    m_imageView->hide();

    // Held weakly by the centre: a dashboard that is gone is never reached.
    observe(NotificationName::RefreshDate, &KJHomeViewController::refreshDate);

    m_ui.distanceLeft->setFont(kit::boldSystemFont(18));
}

void KJHomeViewController::viewWillAppear(kit::Animated animated) {
    DZBaseViewController::viewWillAppear(animated);
    stopReveal();
    m_num = 0;
    hideSegments();
}

void KJHomeViewController::viewWillDisappear(kit::Animated animated) {
    DZBaseViewController::viewWillDisappear(animated);
    stopReveal();
    m_num = 0;
}

// Requests

void KJHomeViewController::requestByAutoID() {
    VKRequest::shareInstance().requestWithParamter(
        *m_autoRequest, nullptr,
        keepingCallback(&KJHomeViewController::requestByAutoIDRequestFinish),
        keepingCallback(&KJHomeViewController::requestByAutoIDRequestFaile));
}

void KJHomeViewController::refreshDate(const kit::Notification& notification) {
    m_num = -1;
    m_autoRequest->setVehicleCtxtInfo_autoID(notification.object);
    requestByAutoID();
}

// Actions

void KJHomeViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    m_btn = sender;
    sender->setSelected(!sender->isSelected());

    if (sender->tag() == kClimateToggleTag) {
        // Only exactly 65535 means no value here; the answer also treats larger ranges as none.
        const bool on = sender->isSelected();
        const kit::Value range = m_detailDic[on ? "acONMileLeft" : "acOFFMileLeft"];
        showRange(range, range.intValue() == kNoValue || range.intValue() <= 0);
        showSOCImg(m_detailDic["currentSOC"].description());
        showClimate(on);
        sender->setImage(kit::imageNamed(on ? QStringLiteral("home_climate_on.png")
                                            : QStringLiteral("home_climate_off.png")));
    } else if (sender->tag() == kChargeTimeToggleTag) {
        showChargingTime(
            m_detailDic[sender->isSelected() ? "fastChargingTimeLeft" : "slowChargingTimeLeft"]);
    }
}

// Answers

void KJHomeViewController::requestByAutoIDRequestFinish(const kit::Value& answer) {
    // The report, whatever the envelope says; anything but an object reads as an empty one.
    const kit::Value report = VKResponse::typedObject(answer);
    m_detailDic = report.isDictionary() ? report : kit::Value(kit::Dictionary());

    storeReport();
    showReport();
    publishReport();
    // The climate toggle, when tapped last, shows its off picture; its selection stays.
    if (m_btn && m_btn->tag() == kClimateToggleTag)
        m_btn->setImage(kit::imageNamed(QStringLiteral("home_climate_off.png")));
}

void KJHomeViewController::requestByAutoIDRequestFaile(const VKError&) {}

void KJHomeViewController::storeReport() {
    // Stored as sent; an absent field (or a JSON null, which the store refuses) removes its key.
    KJUTilePrject::saveDataToUserDefaulter(m_detailDic["latitude"], KJPreferenceKey::lat);
    KJUTilePrject::saveDataToUserDefaulter(m_detailDic["longitude"], KJPreferenceKey::lon);
    KJUTilePrject::saveDataToUserDefaulter(m_detailDic["bmsCopyright"], KJPreferenceKey::cpright);

    // Stored only when the report has them; a JSON null counts as absent.
    for (const QLatin1String key :
         {KJPreferenceKey::airControllerStatus, KJPreferenceKey::hotMrgModeState,
          KJPreferenceKey::chargingStep}) {
        const kit::Value value = m_detailDic[QString(key)];
        if (!value.isNothing() && !value.isNull())
            KJUTilePrject::setObject(value, key);
    }
    KJUTilePrject::synchronize();
}

void KJHomeViewController::showReport() {
    showPlugAndChargingState();
    showClimate(false);
    // The range without air conditioning; every value from 65535 up means none.
    const kit::Value range = m_detailDic["acOFFMileLeft"];
    showRange(range, range.intValue() >= kNoValue || range.intValue() <= 0);
    showSOCImg(m_detailDic["currentSOC"].description());
    // Fast or slow, as the charge-time toggle says.
    const bool fast = m_changeButton && m_changeButton->isSelected();
    showChargingTime(m_detailDic[fast ? "fastChargingTimeLeft" : "slowChargingTimeLeft"]);
}

void KJHomeViewController::showPlugAndChargingState() {
    const qint32 plug = m_detailDic["chargePluginStatus"].intValue();
    m_ui.chargePluginStatusImg->setImageName(plug == 0 || plug == 1
                                                 ? QStringLiteral("home_charge_off")
                                                 : QStringLiteral("home_charge_on"));
    const qint32 step = m_detailDic["chargingStep"].intValue();
    m_ui.chargingStepImg->setImageName(step == 1 || step == 2 ? QStringLiteral("home_flash_on")
                                                              : QStringLiteral("home_flash_off"));
}

void KJHomeViewController::publishReport() {
    const auto location = std::make_shared<const CarLocation>(
        m_detailDic["latitude"].floatValue(), m_detailDic["longitude"].floatValue());
    kit::NotificationCenter::defaultCenter().post(
        NotificationName::UpdateCarlocation,
        kit::Value(std::shared_ptr<const kit::Object>(location)));

    // The link type as text, "(null)" when the report has none.
    KJUTilePrject::saveDataToUserDefaulter(m_detailDic["connectType"].description(),
                                           KJPreferenceKey::connectType);

    kit::NotificationCenter::defaultCenter().post(NotificationName::UpdateTime,
                                                  m_detailDic["uploadTime"]);
}

// The state-of-charge picture

void KJHomeViewController::showSOCImg(const kit::Value& soc) {
    const QString text = soc.isNothing() ? QStringLiteral("255") : soc.description();
    KJUTilePrject::setObject(text, KJPreferenceKey::soc);

    hideSegments();
    m_num = 0;

    if (text == QLatin1String("255") || text == QLatin1String("65535")) {
        m_socSum = 1;
    } else {
        const qint64 raw = kit::Value(text).intValue();
        if (raw == 0) {
            m_socSum = 1;
        } else {
            // Twelve segments for a full battery, in 64 bits so that no raw value overflows.
            const qint64 segments = kSegmentCount * raw / kFullSoc;
            m_socSum = qint32(std::clamp<qint64>(segments, INT32_MIN, INT32_MAX));
            if (raw >= 1 && m_socSum == 0)
                m_socSum = 1;
        }
    }

    const QString image = segmentImageName(m_socSum);
    for (int number = 1; number <= kSegmentCount; ++number)
        img(number)->setImageName(image);

    stopReveal();
    // The timer holds the screen until the reveal ends.
    m_timer = kit::Timer::scheduled(kRevealInterval, kit::Repeats::Yes,
                                    keepingCallback(&KJHomeViewController::animationMetod));
}

QString KJHomeViewController::segmentImageName(qint32 socSum) {
    if (socSum <= kLowSegments)
        return QStringLiteral("home_soc_low.png");
    if (socSum <= kMidSegments)
        return QStringLiteral("home_soc_mid.png");
    return QStringLiteral("home_soc_high.png");
}

void KJHomeViewController::animationMetod() {
    const qint32 k = m_num;
    m_num = k + 1;
    if (quint32(k) < quint32(kSegmentCount) && k < m_socSum) {
        if (auto* segment = kit::viewWithTag(view(), kFirstSegmentTag + k))
            segment->show();
        return;
    }
    m_num = 0;
    stopReveal();
}

void KJHomeViewController::stopReveal() {
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void KJHomeViewController::hideSegments() {
    for (int k = 0; k < kSegmentCount; ++k)
        if (auto* segment = kit::viewWithTag(view(), kFirstSegmentTag + k))
            segment->hide();
}

// The range

void KJHomeViewController::showRange(const kit::Value& range, bool noValue) {
    m_ui.distanceLeft->setText(noValue ? QStringLiteral("0") : range.description());
    const float v = kit::Value(m_ui.distanceLeft->text()).floatValue();
    animation(v >= kRangeFromFullScale ? kFullRange : v);
}

void KJHomeViewController::animation(float v) {
    m_ui.anitionImg->setGeometry(kIndicatorStart);
    float x = v * kTrackLength / kFullRange + kTrackStart;
    const float trackEnd = float(m_ui.losePathImageView->x() + m_ui.losePathImageView->width());
    x = std::min(x, trackEnd);
    const QRect end(qRound(x - kIndicatorOffset), kIndicatorStart.y(), kIndicatorWidth,
                    kIndicatorStart.height());
    kit::Animation::frame(m_ui.anitionImg, end, kRangeAnimationDuration);
}

void KJHomeViewController::distanceAnimation(const QString& text) {
    m_ui.distanceLeft->clear();
    QPointer<kit::Label> label = m_ui.distanceLeft;
    kit::Animation::run(kDistanceAnimationDuration, [label, text](double) {
        if (label && label->text() != text)
            label->setText(text);
    });
}

// Charging time and climate

void KJHomeViewController::showChargingTime(const kit::Value& minutes) {
    const qint32 m = minutes.intValue();
    const bool known = m >= 1 && m < kNoValue;
    m_ui.hourLeft->setText(QString::number(known ? m / kMinutesPerHour : 0));
    m_ui.minLeft->setText(QString::number(known ? m % kMinutesPerHour : 0));
}

void KJHomeViewController::showClimate(bool on) {
    m_imageView->setVisible(on);
    m_ui.climateImg->setVisible(!on);
}

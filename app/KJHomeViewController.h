#pragma once

#include "app/DZBaseViewController.h"

#include "kit/components/GifView.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "service/VKRequest.h"

#include "ui_KJHomeViewController.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace kit {
class Timer;
struct Notification;
} // namespace kit
class KJAutoIDReuqest;

// The status dashboard, the first tab of the tab container: fetches the current vehicle's latest
// report at load and at every "RefreshDate", shows it (state of charge as twelve segments that
// appear one by one, range with a sliding indicator, plug and charging state, charging time,
// climate state), stores what other screens read and posts "UpdateCarlocation" and
// "UpdateTime". Its two toggles only change what is shown. Main thread only.
class KJHomeViewController : public DZBaseViewController {
public:
    // One segment of the state-of-charge picture appears per tick.
    static constexpr double kRevealInterval = 0.2;
    // The range indicator's slide, and distanceAnimation()'s.
    static constexpr double kRangeAnimationDuration = 0.8;
    static constexpr double kDistanceAnimationDuration = 1.8;
    // Tags of the two toggles and of the first of the twelve segments.
    static constexpr int kClimateToggleTag = 100;
    static constexpr int kChargeTimeToggleTag = 101;
    static constexpr int kFirstSegmentTag = 200;
    static constexpr int kSegmentCount = 12;
    static constexpr int kLowSegments = 2;
    static constexpr int kMidSegments = 4;

    KJHomeViewController();
    ~KJHomeViewController() override;

    // The base's load, the request record for the stored "autoID", the first request, the
    // animated climate picture and the "RefreshDate" observer (for as long as the screen lives).
    void viewDidLoad() override;
    // Stops a running reveal and empties the segment picture.
    void viewWillAppear(kit::Animated animated) override;
    // Stops a running reveal; the segments shown stay.
    void viewWillDisappear(kit::Animated animated) override;

    // Sends the screen's one request record.
    void requestByAutoID();
    // "RefreshDate": stops a running reveal at its next tick and asks for the vehicle that the
    // notification's object names.
    void refreshDate(const kit::Notification& notification);
    // Both toggles' action; the sender's tag decides.
    void btnClick(kit::Button* sender);
    // Stores the raw state of charge under "soc", gives every segment the picture of the
    // battery's level and starts the segment reveal for it.
    void showSOCImg(const kit::Value& soc);
    // The picture of every lit segment when socSum segments are lit: red below a quarter
    // (kLowSegments or fewer), amber up to kMidSegments, the accent above. A level, not a warning
    // by a segment's place.
    static QString segmentImageName(qint32 socSum);
    // The reveal timer's tick: shows the next segment, or ends the reveal.
    void animationMetod();
    // Slides the range indicator to the place of range v (kilometres).
    void animation(float v);
    // Clears the range label and brings text in over kDistanceAnimationDuration.
    void distanceAnimation(const QString& text);

    // Answers: the latest report, and a transfer failure (nothing to do).
    void requestByAutoIDRequestFinish(const kit::Value& answer);
    void requestByAutoIDRequestFaile(const VKError& error);

    kit::Button* changeButton() const { return m_changeButton; }
    void setChangeButton(kit::Button* button) { m_changeButton = button; }

    // State, for the tab container and tests.
    const kit::Value& detailDic() const { return m_detailDic; }
    const std::shared_ptr<KJAutoIDReuqest>& autoRequest() const { return m_autoRequest; }
    kit::GifView* imageView() const { return m_imageView; }
    bool isRevealRunning() const { return m_timer != nullptr; }
    qint32 num() const { return m_num; }
    qint32 socSum() const { return m_socSum; }

    // The form's widgets.
    kit::Label* distanceLeft() const { return m_ui.distanceLeft; }
    kit::Label* hourLeft() const { return m_ui.hourLeft; }
    kit::Label* minLeft() const { return m_ui.minLeft; }
    kit::ImageView* chargePluginStatusImg() const { return m_ui.chargePluginStatusImg; }
    kit::ImageView* chargingStepImg() const { return m_ui.chargingStepImg; }
    kit::ImageView* climateImg() const { return m_ui.climateImg; }
    kit::ImageView* anitionImg() const { return m_ui.anitionImg; }
    kit::ImageView* losePathImageView() const { return m_ui.losePathImageView; }
    kit::Button* climateBtn() const { return m_ui.climateBtn; }
    // img1 ... img12 by number (1 to 12); nothing for another number.
    kit::ImageView* img(int number) const;

protected:
    // Builds the form and wires both toggles to btnClick().
    void loadView() override;

private:
    // The latest report's parts, in the order the answer runs them.
    // Stores the car's position, the copyright and the climate and charging states.
    void storeReport();
    // Plug and charging state, the still climate picture, range, state of charge, charging time.
    void showReport();
    void showPlugAndChargingState();
    // Posts "UpdateCarlocation", stores the link type, then posts "UpdateTime".
    void publishReport();

    void stopReveal();
    void hideSegments();
    // Shows range (a report field as text) on distanceLeft, "0" when noValue says so, and moves
    // the indicator for it.
    void showRange(const kit::Value& range, bool noValue);
    // Shows a charging time in minutes as hours and minutes, "0" and "0" when it means none.
    void showChargingTime(const kit::Value& minutes);
    void showClimate(bool on);

    Ui::KJHomeViewController m_ui;
    QPointer<kit::Button> m_changeButton;

    std::shared_ptr<KJAutoIDReuqest> m_autoRequest;
    kit::Value m_detailDic;
    QPointer<kit::Button> m_btn;
    QPointer<kit::GifView> m_imageView;
    std::shared_ptr<kit::Timer> m_timer;
    qint32 m_num = 0;
    qint32 m_socSum = 0;
};

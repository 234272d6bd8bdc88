#pragma once

#include "kit/components/GifView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

#include "ui_KJDemoHomeViewController.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace kit {
class Timer;
}

// The demonstration home, the first tab of the demonstration container: the dashboard's look
// with fixed values. The state-of-charge picture shows the range text / 16 segments one by one,
// the range indicator slides to v + 45, and the two buttons switch between the values with and
// without air conditioning and between the slow and fast charging time. Sends nothing, stores
// nothing, observes nothing. Main thread only.
class KJDemoHomeViewController : public kit::ViewController {
public:
    // One segment of the state-of-charge picture appears per tick.
    static constexpr double kRevealInterval = 0.2;
    // The range indicator's slide.
    static constexpr double kRangeAnimationDuration = 0.8;
    // The indicator ends at x = range + kIndicatorOffset.
    static constexpr int kIndicatorOffset = 45;
    // Each segment stands for this much of the range text.
    static constexpr int kRangePerSegment = 16;
    // Tags of the two buttons and of the first segment.
    static constexpr int kClimateButtonTag = 100;
    static constexpr int kSpeedButtonTag = 101;
    static constexpr int kFirstSegmentTag = 200;
    static constexpr int kSegmentCount = 12;

    KJDemoHomeViewController();
    ~KJDemoHomeViewController() override;

    // The animated climate picture (hidden), the indicator for the range 127 and the reveal
    // for "49".
    void viewDidLoad() override;

    // Both buttons' action; the sender's selection is inverted first, then its tag decides.
    void btnClick(kit::Button* sender);
    // Places the range indicator at its start and slides it to x = v + kIndicatorOffset.
    void animation(float v);
    // Hides the segments and starts a reveal of the text's whole number / kRangePerSegment
    // segments, stopping a running one first. The reveal counter is left as it is.
    void showSOCImg(const QString& text);
    // The reveal timer's tick: shows the view tagged 200 + counter, or ends the reveal once the
    // counter reaches the segment count.
    void animationMetod();

    // State, for the container and tests.
    kit::GifView* imageView() const { return m_imageView; }
    bool isRevealRunning() const { return m_timer != nullptr; }
    qint32 num() const { return m_num; }
    qint32 socSum() const { return m_socSum; }

    // Outlets.
    kit::Label* hourLeft() const { return m_ui.hourLeft; }
    kit::Label* minLeft() const { return m_ui.minLeft; }
    kit::Label* distanceLeft() const { return m_ui.distanceLeft; }
    kit::ImageView* climateImg() const { return m_ui.climateImg; }
    kit::ImageView* anitionImg() const { return m_ui.anitionImg; }
    kit::Button* climateButton() const { return m_ui.climateToggle; }
    kit::Button* speedButton() const { return m_ui.speedButton; }
    // img1 ... img12 by number (1 to 12); nothing for another number.
    kit::ImageView* img(int number) const;

protected:
    // Builds the form and wires both buttons to btnClick().
    void loadView() override;

private:
    void stopReveal();

    Ui::KJDemoHomeViewController m_ui;
    QPointer<kit::GifView> m_imageView;
    std::shared_ptr<kit::Timer> m_timer;
    qint32 m_num = 0;
    qint32 m_socSum = 0;
};

#include "app/demo/KJDemoHomeViewController.h"

#include "kit/foundation/Timer.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Animation.h"
#include "kit/ui/View.h"

#include <array>

namespace {

// The animated climate picture's place, over the still one.
constexpr QRect kClimateFrame(11, 63, 16, 16);
// Where the range indicator starts each slide; it keeps this size.
constexpr QRect kIndicatorStart(67, 49, 16, 43);

// The fixed values with the air conditioning off and on.
constexpr float kRangeOff = 127;
constexpr float kRangeOn = 97;
const QString kRangeTextOff = QStringLiteral("49");
const QString kRangeTextOn = QStringLiteral("35");

} // namespace

KJDemoHomeViewController::KJDemoHomeViewController() {
    useForm(m_ui);
}

// A running reveal holds the screen through its timer, so the screen cannot go while one runs.
KJDemoHomeViewController::~KJDemoHomeViewController() = default;

kit::ImageView* KJDemoHomeViewController::img(int number) const {
    const std::array<kit::ImageView*, kSegmentCount> segments = {
        m_ui.img1, m_ui.img2, m_ui.img3, m_ui.img4,  m_ui.img5,  m_ui.img6,
        m_ui.img7, m_ui.img8, m_ui.img9, m_ui.img10, m_ui.img11, m_ui.img12};
    return number >= 1 && number <= kSegmentCount ? segments[number - 1] : nullptr;
}

// The storyboard's part: the buttons tagged 100 and 101 call btnClick().
void KJDemoHomeViewController::loadView() {
    kit::ViewController::loadView();
    for (kit::Button* button : {m_ui.climateToggle, m_ui.speedButton})
        connectAction(button, &KJDemoHomeViewController::btnClick, button);
}

// Load

void KJDemoHomeViewController::viewDidLoad() {
    m_imageView = new kit::GifView(view());
    m_imageView->setGeometry(kClimateFrame);
    m_imageView->setGifName(QStringLiteral("climate_flas.gif"));
    m_imageView->hide();

    animation(kRangeOff);
    showSOCImg(kRangeTextOff);
}

// Actions

void KJDemoHomeViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    sender->setSelected(!sender->isSelected());
    const bool on = sender->isSelected();

    if (sender->tag() == kClimateButtonTag) {
        // The next reveal begins with a tick that shows nothing (the view tagged 199).
        m_num = -1;
        const QString range = on ? kRangeTextOn : kRangeTextOff;
        m_ui.distanceLeft->setText(range);
        showSOCImg(range);
        m_imageView->setVisible(on);
        m_ui.climateImg->setVisible(!on);
        animation(on ? kRangeOn : kRangeOff);
    } else if (sender->tag() == kSpeedButtonTag) {
        m_ui.hourLeft->setText(on ? QStringLiteral("4") : QStringLiteral("13"));
        m_ui.minLeft->setText(on ? QStringLiteral("30") : QStringLiteral("0"));
    }
}

// The range indicator

void KJDemoHomeViewController::animation(float v) {
    m_ui.anitionImg->setGeometry(kIndicatorStart);
    const QRect end(qRound(v + kIndicatorOffset), kIndicatorStart.y(), kIndicatorStart.width(),
                    kIndicatorStart.height());
    kit::Animation::frame(m_ui.anitionImg, end, kRangeAnimationDuration);
}

// The state-of-charge picture

void KJDemoHomeViewController::showSOCImg(const QString& text) {
    for (int number = 1; number <= kSegmentCount; ++number)
        img(number)->hide();
    m_socSum = qint32(kit::Value(text).intValue() / kRangePerSegment);

    stopReveal();
    // The timer holds the screen until the reveal ends.
    m_timer = kit::Timer::scheduled(kRevealInterval, kit::Repeats::Yes,
                                    keepingCallback(&KJDemoHomeViewController::animationMetod));
}

void KJDemoHomeViewController::animationMetod() {
    const qint32 c = m_num;
    m_num = c + 1;
    if (c >= m_socSum) {
        stopReveal();
        return;
    }
    if (QWidget* segment = kit::viewWithTag(view(), kFirstSegmentTag + c))
        segment->show();
}

void KJDemoHomeViewController::stopReveal() {
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

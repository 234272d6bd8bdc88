/*
 * Draws and drives one scrolling wheel of integer rows: m_count rows starting at value m_first,
 * with a fractional m_offset as the scroll position in rows. The row at the offset sits in the
 * middle. paintEvent projects nearby rows onto a cylinder. Drags move m_offset directly,
 * rubber-banding past the ends; releases, taps and wheel notches then call turnTo, which animates
 * to a whole row through Animation::run. A completed turn or an unanimated setValue ends in
 * settled, which calls onSettle; stop cancels a running motion without settling.
 */
#include "kit/components/PickerWheel.h"

#include "kit/components/DatePicker.h"
#include "kit/components/DatePickerStyle.h"
#include "kit/foundation/Clock.h"
#include "kit/ui/Font.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

namespace {

// A drag shorter than this (points) is a tap on a row.
constexpr int kTapSlop = 4;
// How far a fling carries: its speed (rows per second) times this, in seconds.
constexpr double kFlingCarry = 0.3;
// Only the pointer's movement in the last kVelocityWindow seconds counts for a fling's speed.
constexpr double kVelocityWindow = 0.1;
// Beyond the first or last row, a drag moves the wheel this fraction of the pointer's way.
constexpr double kRubberBand = 0.35;
// Snap time is 0.06 s per row plus 0.15 s, kept between 0.2 and 1 s: turning 5 rows takes 0.45 s,
// and turning 20 rows takes 1 s.
constexpr double kMinSnapDuration = 0.2;
constexpr double kMaxSnapDuration = 1.0;
constexpr double kSnapSecondsPerRow = 0.06;
constexpr double kSnapBaseSeconds = 0.15;
// Rows a quarter turn or more from the middle would face away and are not drawn.
constexpr double kQuarterTurn = std::numbers::pi / 2;
// A wheel slows down to its row like a phone's.
constexpr QEasingCurve::Type kSnapCurve = QEasingCurve::OutCubic;

} // namespace

PickerWheel::PickerWheel(QWidget* parent, Format format)
    : QWidget(parent), m_format(std::move(format)) {
    // Base font for the rows; paintEvent bolds only the middle row.
    setFont(systemFont(20));
}

PickerWheel::~PickerWheel() {
    Animation::cancel(m_motion);
}

void PickerWheel::setRange(int first, int last) {
    // Keeps the current value where it still fits: a wheel on 31 narrowed to 1–29 ends on 29. An
    // empty wheel starts at first.
    const int keep = m_count > 0 ? value() : first;
    m_first = first;
    // A last below first gives an empty wheel rather than a negative count.
    m_count = std::max(0, last - first + 1);
    stop();
    m_offset = std::clamp(keep - m_first, 0, std::max(0, m_count - 1));
    update();
}

bool PickerWheel::setValue(int value, Animated animated) {
    // Out-of-range values, including any value on an empty wheel, are refused with no change.
    if (value < m_first || value > last())
        return false;
    // Animated, onSettle runs when the turn completes; unanimated, it runs at once.
    if (animated == Animated::Yes) {
        turnTo(value - m_first);
    } else {
        stop();
        m_offset = value - m_first;
        update();
        settled();
    }
    return true;
}

void PickerWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double radius = height() / 2.0;
    // Each row spans kRowHeight of arc on a circle whose radius is half the height: a 216-point
    // wheel gives radius 108, about 0.333 radians a row, and about 4.7 rows drawn on each side.
    const double rowAngle = DatePicker::kRowHeight / radius;
    const int firstShown = int(std::floor(m_offset - kQuarterTurn / rowAngle));
    const int lastShown = int(std::ceil(m_offset + kQuarterTurn / rowAngle));
    for (int row = std::max(0, firstShown); row <= std::min(m_count - 1, lastShown); ++row) {
        const double angle = (row - m_offset) * rowAngle;
        if (std::abs(angle) >= kQuarterTurn)
            continue;
        const double depth = std::cos(angle);
        // The middle row is the one within half a row of the offset, drawn bold in the ink colour.
        const bool middle = std::abs(row - m_offset) < 0.5;
        QColor colour = middle ? datePickerStyle::kInk : datePickerStyle::kGrey;
        // Side rows fade by cos to the power 2.5: a row one step away (cos about 0.945) draws at
        // about 87% opacity.
        colour.setAlphaF(float(middle ? 1.0 : std::pow(depth, 2.5)));
        p.save();
        // Rows sit radius·sin(angle) from the centre and are squashed vertically by cos(angle),
        // giving the cylinder's foreshortening.
        p.translate(width() / 2.0, radius + radius * std::sin(angle));
        p.scale(1.0, depth);
        p.setPen(colour);
        QFont font = this->font();
        font.setBold(middle);
        p.setFont(font);
        p.drawText(
            QRectF(-width() / 2.0, -DatePicker::kRowHeight / 2.0, width(), DatePicker::kRowHeight),
            Qt::AlignCenter, m_format(m_first + row));
        p.restore();
    }
}

void PickerWheel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    stop();
    m_dragging = true;
    m_moved = false;
    // Drag positions are measured from the press and applied to the offset at the press.
    m_pressY = event->position().y();
    m_pressOffset = m_offset;
    m_samples.clear();
    sample(m_pressY);
}

void PickerWheel::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_dragging)
        return;
    const double y = event->position().y();
    // Until the pointer strays more than kTapSlop points, the gesture stays a tap and the wheel
    // does not move.
    if (std::abs(y - m_pressY) > kTapSlop)
        m_moved = true;
    if (!m_moved)
        return;
    sample(y);
    // Dragging down 72 points from offset 5 gives offset 3: moving the pointer down brings earlier
    // rows to the middle.
    const double raw = m_pressOffset - (y - m_pressY) / DatePicker::kRowHeight;
    const double end = std::max(0, m_count - 1);
    // Past either end only kRubberBand of the excess shows: a raw offset of -2 draws at -0.7.
    if (raw < 0)
        m_offset = raw * kRubberBand;
    else if (raw > end)
        m_offset = end + (raw - end) * kRubberBand;
    else
        m_offset = raw;
    update();
}

void PickerWheel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!m_dragging)
        return;
    m_dragging = false;
    const double y = event->position().y();
    if (!m_moved) {
        // A tap turns the row under it to the middle.
        const double radius = height() / 2.0;
        // Reverses the paint projection: the tap's height from the centre gives an angle through
        // asin, then a number of rows; a tap at the centre keeps the current row.
        const double angle = std::asin(std::clamp((y - radius) / radius, -1.0, 1.0));
        turnTo(int(std::lround(m_offset + angle / (DatePicker::kRowHeight / radius))));
        return;
    }
    sample(y);
    // Rows per second, from the pointer's last stretch of movement.
    double speed = 0;
    const auto& [t0, y0] = m_samples.front();
    const auto& [t1, y1] = m_samples.back();
    // Needs at least a millisecond between the first and last samples; otherwise the speed stays 0
    // and the wheel snaps to the nearest row.
    if (t1 - t0 > 1e-3)
        speed = -(y1 - y0) / (t1 - t0) / DatePicker::kRowHeight;
    // A flick at 10 rows a second from offset 3.4 carries 3 rows and lands on row 6.
    turnTo(int(std::lround(m_offset + speed * kFlingCarry)));
}

void PickerWheel::wheelEvent(QWheelEvent* event) {
    event->accept();
    // A standard notch is 120 units, and smaller deltas divide to zero and are ignored. Turning up
    // (positive) moves to earlier rows.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        turnTo(nearestRow() - notches);
}

int PickerWheel::nearestRow() const {
    return std::clamp(int(std::lround(m_offset)), 0, std::max(0, m_count - 1));
}

void PickerWheel::sample(double y) {
    const double now = Clock::current().monotonic();
    m_samples.emplace_back(now, y);
    // Drops samples older than kVelocityWindow but always keeps two, so a speed can still be
    // measured.
    while (m_samples.size() > 2 && now - m_samples.front().first > kVelocityWindow)
        m_samples.pop_front();
}

void PickerWheel::stop() {
    if (m_motion) {
        Animation::cancel(m_motion);
        m_motion = 0;
    }
}

void PickerWheel::turnTo(int row) {
    stop();
    const double from = m_offset;
    // Targets are clamped into the wheel, so a fling or tap past either end lands on the first or
    // last row.
    const double to = std::clamp(row, 0, std::max(0, m_count - 1));
    const double seconds = std::clamp(std::abs(to - from) * kSnapSecondsPerRow + kSnapBaseSeconds,
                                      kMinSnapDuration, kMaxSnapDuration);
    QPointer<PickerWheel> self(this);
    m_motion = Animation::run(
        seconds,
        [self, from, to](double progress) {
            if (!self)
                return;
            self->m_offset = from + (to - from) * progress;
            self->update();
        },
        [self](bool finished) {
            // A motion cut short by stop or a new turn does not settle; in that case stop has
            // already reset m_motion.
            if (!self || !finished)
                return;
            self->m_motion = 0;
            self->settled();
        },
        kSnapCurve);
}

void PickerWheel::settled() {
    if (onSettle)
        onSettle();
}

} // namespace kit

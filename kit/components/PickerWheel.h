#pragma once

#include "kit/ui/Animation.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

namespace kit {

// One wheel of the date picker: its rows lie on a drum seen from the front; the row under the
// middle band is its value. A drag turns it, a fling carries it on and slows down, and it always
// comes to rest on a row; a tap on a row turns that row to the middle; a mouse wheel turns it a
// row per notch. Rows are DatePicker::kRowHeight high. Main thread only.
class PickerWheel : public QWidget {
public:
    using Format = std::function<QString(int value)>;

    PickerWheel(QWidget* parent, Format format);
    ~PickerWheel() override;

    // Values first to last; the value shown stays when still on the wheel, else the nearest end.
    void setRange(int first, int last);
    int first() const { return m_first; }
    int last() const { return m_first + m_count - 1; }
    int value() const { return m_first + nearestRow(); }
    bool isMoving() const { return m_motion != 0 || m_dragging; }

    // Scrolls to value; false when the value is not on the wheel.
    bool setValue(int value, Animated animated);

    // Runs once the wheel has come to rest on a row after moving.
    std::function<void()> onSettle;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int nearestRow() const;
    void sample(double y);
    void stop();
    // Turns the wheel to row (kept on the wheel) and lets it rest there.
    void turnTo(int row);
    void settled();

    Format m_format;
    int m_first = 0;
    int m_count = 0;
    double m_offset = 0; // the row at the middle band, fractional while moving
    bool m_dragging = false;
    bool m_moved = false;
    double m_pressY = 0;
    double m_pressOffset = 0;
    std::deque<std::pair<double, double>> m_samples; // (monotonic seconds, y)
    Animation::Id m_motion = 0;
};

} // namespace kit

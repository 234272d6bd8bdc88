#pragma once

#include <QWidget>

namespace kit {

// The date picker's white sheet with its toolbar line and the selection band behind the wheels'
// middle row: takes every touch on it, so none reaches the shade. Main thread only.
class SheetView : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kit

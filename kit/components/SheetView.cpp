/*
 * Paints the picker's white sheet, its toolbar hairline and the middle-row band, and accepts every
 * press and release so they go no further than the sheet.
 */
#include "kit/components/SheetView.h"

#include "kit/components/DatePicker.h"
#include "kit/components/DatePickerStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

void SheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The path runs 12 pixels below the widget, so only its top corners show rounded.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 12), 12, 12);
    p.fillPath(path, Qt::white);
    p.fillRect(QRect(0, DatePicker::kToolbarHeight, width(), 1), datePickerStyle::kHairline);
    // The selection band behind the wheels' middle row.
    const int middle = DatePicker::kToolbarHeight + 1 + datePickerStyle::kWheelAreaHeight / 2;
    // The band is one row high, centred on the wheel area's middle, and inset 8 pixels on each
    // side.
    QPainterPath band;
    band.addRoundedRect(
        QRectF(8, middle - DatePicker::kRowHeight / 2.0, width() - 16, DatePicker::kRowHeight), 8,
        8);
    p.fillPath(band, datePickerStyle::kBand);
}

void SheetView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void SheetView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace kit

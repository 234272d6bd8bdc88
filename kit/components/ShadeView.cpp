/*
 * Paints the date picker's shade when shaded, turns a release on it into onTap and passes each
 * resize to onResize.
 */
#include "kit/components/ShadeView.h"

#include "kit/components/DatePickerStyle.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {

void ShadeView::setShaded(bool shaded) {
    m_shaded = shaded;
    update();
}

void ShadeView::paintEvent(QPaintEvent*) {
    if (m_shaded)
        QPainter(this).fillRect(rect(), datePickerStyle::kShade);
}

void ShadeView::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes the release come to this view, so onTap can run.
    event->accept();
}

void ShadeView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (onTap)
        onTap();
}

void ShadeView::resizeEvent(QResizeEvent*) {
    if (onResize)
        onResize();
}

} // namespace kit

/*
 * Paints one of three pin images stretched over the widget, which is sized to kSize and anchored
 * at kTip so the pin's point sits on the annotation's coordinate; setPinColor repaints.
 */
#include "kit/map/PinView.h"

#include "kit/ui/Image.h"

#include <QPainter>

namespace kit {

namespace {

QString imageName(PinView::Color color) {
    switch (color) {
    case PinView::Color::Red:
        return QStringLiteral("map_pin_red.png");
    case PinView::Color::Green:
        return QStringLiteral("map_pin_green.png");
    case PinView::Color::Purple:
        // Purple, like any value outside the enumeration, falls through to the plain pin image.
        break;
    }
    return QStringLiteral("map_pin.png");
}

} // namespace

PinView::PinView(std::shared_ptr<Annotation> annotation, QString reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    resize(kSize);
    setAnchorPoint(kTip);
}

void PinView::setPinColor(Color color) {
    m_color = color;
    update();
}

void PinView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), imageNamed(imageName(m_color)));
}

} // namespace kit

#pragma once

#include "kit/map/Coordinate.h"
#include "kit/map/Overlay.h"

#include <QColor>

namespace kit {

// A translucent disc of a radius in metres around a coordinate: an accuracy or a search area.
class CircleOverlay : public Overlay {
public:
    CircleOverlay(Coordinate center, double radiusMetres, QColor color = QColor(47, 128, 237));

    Coordinate center() const { return m_center; }
    double radiusMetres() const { return m_radius; }
    void draw(QPainter& painter, const MapProjection& projection) const override;

private:
    Coordinate m_center;
    double m_radius;
    QColor m_color;
};

} // namespace kit

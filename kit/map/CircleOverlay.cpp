/*
 * Draws a circle overlay as a translucent disc with a stronger rim, both tinted with the overlay's
 * colour.
 */
#include "kit/map/CircleOverlay.h"

#include "kit/map/MapProjection.h"

#include <QPainter>

namespace kit {

namespace {
constexpr int kFillAlpha = 40;
constexpr int kRimAlpha = 140;
} // namespace

CircleOverlay::CircleOverlay(Coordinate center, double radiusMetres, QColor color)
    : m_center(center), m_radius(radiusMetres), m_color(color) {}

void CircleOverlay::draw(QPainter& painter, const MapProjection& projection) const {
    // An invalid centre, or a radius that is zero, negative or NaN, draws nothing.
    if (!m_center.isValid() || !(m_radius > 0))
        return;
    // Metres to points: 100 metres at 2 metres per point is a 50-point radius.
    const double radius = m_radius / projection.metresPerPoint();
    QColor fill = m_color;
    fill.setAlpha(kFillAlpha);
    QColor rim = m_color;
    rim.setAlpha(kRimAlpha);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(fill);
    painter.drawEllipse(projection.pointForCoordinate(m_center), radius, radius);
}

} // namespace kit

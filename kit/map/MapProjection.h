#pragma once

#include "kit/map/Coordinate.h"

#include <QPointF>

namespace kit {

// The spherical Mercator projection of a map view: a world square of kTileSize × 2^zoom points,
// with the centre coordinate drawn at the anchor point of the view. Latitudes beyond
// ±kMaxLatitude are drawn at that latitude. A plain value.
class MapProjection {
public:
    static constexpr double kTileSize = 256;
    static constexpr double kMaxLatitude = 85.05112878;
    // The sphere the scale is measured on, in metres.
    static constexpr double kEarthRadius = 6378137.0;

    MapProjection(Coordinate center, double zoomLevel, QPointF anchor);

    Coordinate center() const { return m_center; }
    double zoomLevel() const { return m_zoomLevel; }
    QPointF anchor() const { return m_anchor; }
    // The world's width in points.
    double worldSize() const { return m_worldSize; }

    QPointF pointForCoordinate(const Coordinate& coordinate) const;
    Coordinate coordinateForPoint(const QPointF& point) const;
    // Metres on the ground per point, at the centre's latitude.
    double metresPerPoint() const;

    // A coordinate's place in a world of worldSize points (x east, y south from the top left).
    static QPointF worldPoint(const Coordinate& coordinate, double worldSize);
    static Coordinate coordinateForWorldPoint(const QPointF& point, double worldSize);

private:
    Coordinate m_center;
    double m_zoomLevel;
    QPointF m_anchor;
    double m_worldSize;
    QPointF m_centerWorld;
};

} // namespace kit

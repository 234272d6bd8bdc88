/*
 * Converts between coordinates and view points by spherical Mercator. The constructor computes the
 * world's width for the zoom and the centre's world point once. pointForCoordinate and
 * coordinateForPoint then shift world points so that the centre lands on the anchor. The static
 * pair works for a world of any size, which lets callers use a unit square. metresPerPoint scales
 * the equator's length by the cosine of the centre's latitude.
 */
#include "kit/map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

namespace {
constexpr double kPi = std::numbers::pi;
}

// m_centerWorld is computed from m_worldSize, which works only because m_worldSize is declared
// before it in the class.
MapProjection::MapProjection(Coordinate center, double zoomLevel, QPointF anchor)
    : m_center(center), m_zoomLevel(zoomLevel), m_anchor(anchor),
      m_worldSize(kTileSize * std::exp2(zoomLevel)),
      m_centerWorld(worldPoint(center, m_worldSize)) {}

QPointF MapProjection::worldPoint(const Coordinate& coordinate, double worldSize) {
    // Clamping keeps sinLatitude away from ±1, so the log stays finite. Latitude 0 and longitude 0
    // give (worldSize/2, worldSize/2).
    const double latitude = std::clamp(coordinate.latitude, -kMaxLatitude, kMaxLatitude);
    const double x = (coordinate.longitude + 180.0) / 360.0 * worldSize;
    const double sinLatitude = std::sin(latitude * kPi / 180.0);
    const double y =
        (0.5 - std::log((1 + sinLatitude) / (1 - sinLatitude)) / (4 * kPi)) * worldSize;
    return {x, y};
}

Coordinate MapProjection::coordinateForWorldPoint(const QPointF& point, double worldSize) {
    const double longitude = point.x() / worldSize * 360.0 - 180.0;
    const double n = kPi * (1 - 2 * point.y() / worldSize);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / kPi;
    return {latitude, longitude};
}

QPointF MapProjection::pointForCoordinate(const Coordinate& coordinate) const {
    return worldPoint(coordinate, m_worldSize) - m_centerWorld + m_anchor;
}

Coordinate MapProjection::coordinateForPoint(const QPointF& point) const {
    return coordinateForWorldPoint(point - m_anchor + m_centerWorld, m_worldSize);
}

double MapProjection::metresPerPoint() const {
    const double latitude = std::clamp(m_center.latitude, -kMaxLatitude, kMaxLatitude);
    return std::cos(latitude * kPi / 180.0) * 2 * kPi * kEarthRadius / m_worldSize;
}

} // namespace kit

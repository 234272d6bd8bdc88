/*
 * Converts in two steps: polynomial and sine terms give offsets in metres from x and y, the
 * degrees east and north of the formula's origin, and toMapCoordinate turns those metres into
 * degrees with the ellipsoid's radii of curvature at the point's latitude.
 */
#include "kit/map/CoordinateConverter.h"

#include <numbers>

namespace kit {

namespace {

// The ellipsoid the formula is defined on (Krasovsky 1940).
constexpr double kSemiMajorAxis = 6378245.0;
constexpr double kEccentricitySquared = 0.00669342162296594323;
// The formula's origin, in degrees.
constexpr double kOriginLatitude = 35.0;
constexpr double kOriginLongitude = 105.0;
constexpr double kPi = std::numbers::pi;

// The periodic terms both offsets share, over x (longitude from the origin).
double sharedTerms(double x) {
    return (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
}

// The offsets in metres on the ellipsoid, from the degrees east (x) and north (y) of the origin.
double latitudeOffset(double x, double y) {
    double offset = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y +
                    0.2 * std::sqrt(std::abs(x)) + sharedTerms(x);
    offset += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
    offset += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y / 30.0 * kPi)) * 2.0 / 3.0;
    return offset;
}

double longitudeOffset(double x, double y) {
    double offset = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x)) +
                    sharedTerms(x);
    offset += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
    offset += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
    return offset;
}

} // namespace

// Invalid coordinates count as outside, so toMapCoordinate returns them unchanged instead of
// running the formula on them.
bool CoordinateConverter::isOutsideChina(const Coordinate& coordinate) {
    if (!coordinate.isValid())
        return true;
    return coordinate.longitude < 72.004 || coordinate.longitude > 137.8347 ||
           coordinate.latitude < 0.8293 || coordinate.latitude > 55.8271;
}

Coordinate CoordinateConverter::toMapCoordinate(const Coordinate& satellite) {
    if (isOutsideChina(satellite))
        return satellite;
    const double x = satellite.longitude - kOriginLongitude;
    const double y = satellite.latitude - kOriginLatitude;
    const double radLatitude = satellite.latitude / 180.0 * kPi;
    const double sinLatitude = std::sin(radLatitude);
    // magic is 1 − e²·sin²φ, which both radii below are built from.
    const double magic = 1 - kEccentricitySquared * sinLatitude * sinLatitude;
    const double sqrtMagic = std::sqrt(magic);
    // Metres north to degrees: divide by the meridian's radius of curvature, a(1 − e²) over magic
    // to the power 1.5, then turn the radians into degrees.
    const double dLatitude =
        latitudeOffset(x, y) * 180.0 /
        ((kSemiMajorAxis * (1 - kEccentricitySquared)) / (magic * sqrtMagic) * kPi);
    // Metres east to degrees: the radius is that of the parallel, a/√magic times cos φ, which
    // shrinks toward the poles, where one metre spans more longitude.
    const double dLongitude =
        longitudeOffset(x, y) * 180.0 / (kSemiMajorAxis / sqrtMagic * std::cos(radLatitude) * kPi);
    return {satellite.latitude + dLatitude, satellite.longitude + dLongitude};
}

} // namespace kit

#pragma once

#include "kit/map/Coordinate.h"

namespace kit {

// Converts a satellite-positioning coordinate (WGS-84) into the map's coordinate system
// (GCJ-02) with the published formula. Places outside China's bounding box, and coordinates
// that are not valid, come back unchanged.
class CoordinateConverter {
public:
    static Coordinate toMapCoordinate(const Coordinate& satellite);
    // Whether the formula leaves coordinate alone: outside latitudes 0.8293 to 55.8271 and
    // longitudes 72.004 to 137.8347, or not valid.
    static bool isOutsideChina(const Coordinate& coordinate);
};

} // namespace kit

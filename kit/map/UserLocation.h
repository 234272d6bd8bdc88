#pragma once

#include "kit/map/Coordinate.h"

#include <optional>

namespace kit {

// What the location service knows of the phone: its position in the map's coordinate system
// and the compass heading (degrees clockwise from true north), each when known.
struct UserLocation {
    std::optional<Coordinate> location;
    std::optional<double> heading;
};

} // namespace kit

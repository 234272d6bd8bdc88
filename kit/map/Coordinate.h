#pragma once

#include <cmath>

namespace kit {

// A place in degrees: latitude north of the equator, longitude east of Greenwich. Which datum it
// is in (the satellites' or the map's) is the holder's business.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;

    // Both numbers are finite and within ±90 and ±180 degrees.
    bool isValid() const {
        return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 &&
               std::abs(longitude) <= 180;
    }
    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

} // namespace kit

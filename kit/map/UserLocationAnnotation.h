#pragma once

#include "kit/map/Annotation.h"
#include "kit/map/UserLocation.h"

namespace kit {

// The phone's position mark of a map view: stands where the last location data put the phone
// and turns with its heading. Each map view has one; its owner is the map view.
class UserLocationAnnotation : public Annotation {
    Q_OBJECT
public:
    UserLocationAnnotation() = default;

    // Latitude 0, longitude 0 until a position is known.
    Coordinate coordinate() const override { return m_data.location.value_or(Coordinate{}); }
    const UserLocation& userLocation() const { return m_data; }
    // A position or a heading that the data lacks keeps its last value.
    void update(const UserLocation& data);

private:
    UserLocation m_data;
};

} // namespace kit

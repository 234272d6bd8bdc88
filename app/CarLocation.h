#pragma once

#include "kit/foundation/Value.h"

#include <QString>

// A position in degrees, carried as the object of "UpdateCarlocation": the car as the latest
// report gives it, not converted to the map's coordinate system. Immutable.
class CarLocation final : public kit::Object {
public:
    CarLocation(double latitude, double longitude) : m_latitude(latitude), m_longitude(longitude) {}

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    // "<+lat,+lon>" with six decimals, as a location is written in the log.
    QString description() const override;

    // The location carried by value, or nothing when value holds no CarLocation.
    static std::shared_ptr<const CarLocation> from(const kit::Value& value);

private:
    double m_latitude;
    double m_longitude;
};

/*
 * Formats a location for the log and recovers one from a notification's value.
 */
#include "app/CarLocation.h"

QString CarLocation::description() const {
    // Only non-negative values get a "+", since negatives bring their own minus: 31.2 and -121.5
    // give "<+31.200000,-121.500000>".
    const auto signedDegrees = [](double degrees) {
        return (degrees < 0 ? QString() : QStringLiteral("+")) + QString::number(degrees, 'f', 6);
    };
    return QStringLiteral("<%1,%2>").arg(signedDegrees(m_latitude), signedDegrees(m_longitude));
}

std::shared_ptr<const CarLocation> CarLocation::from(const kit::Value& value) {
    return std::dynamic_pointer_cast<const CarLocation>(value.object());
}

/*
 * Keeps only a valid position and a finite heading from each update, yet always emits changed.
 */
#include "kit/map/UserLocationAnnotation.h"

namespace kit {

void UserLocationAnnotation::update(const UserLocation& data) {
    if (data.location && data.location->isValid())
        m_data.location = data.location;
    if (data.heading && std::isfinite(*data.heading))
        m_data.heading = data.heading;
    emit changed();
}

} // namespace kit

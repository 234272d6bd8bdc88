/*
 * Each setter stores its value and emits changed, even for an equal value.
 */
#include "kit/map/PointAnnotation.h"

namespace kit {

void PointAnnotation::setCoordinate(const Coordinate& coordinate) {
    m_coordinate = coordinate;
    emit changed();
}

void PointAnnotation::setTitle(const QString& title) {
    m_title = title;
    emit changed();
}

} // namespace kit

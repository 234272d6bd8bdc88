#pragma once

#include "kit/map/Annotation.h"

namespace kit {

// An annotation that stands at a coordinate with a title, both set by its owner.
class PointAnnotation : public Annotation {
    Q_OBJECT
public:
    PointAnnotation() = default;

    Coordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(const Coordinate& coordinate);
    QString title() const override { return m_title; }
    void setTitle(const QString& title);

private:
    Coordinate m_coordinate;
    QString m_title;
};

} // namespace kit

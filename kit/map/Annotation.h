#pragma once

#include "kit/map/Coordinate.h"

#include <QObject>
#include <QString>

namespace kit {

// Something a map view marks at a coordinate of the map's coordinate system. A map view draws an
// added annotation with the view its delegate gives and follows changed() while the annotation
// is on it. Annotations are shared objects (std::shared_ptr); main thread only.
class Annotation : public QObject {
    Q_OBJECT
public:
    ~Annotation() override;

    virtual Coordinate coordinate() const = 0;
    // The callout's text; an empty title shows no callout.
    virtual QString title() const { return {}; }

signals:
    // The coordinate or the title changed.
    void changed();

protected:
    Annotation() = default;
};

} // namespace kit

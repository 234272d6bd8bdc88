#pragma once

class QPainter;

namespace kit {

class MapProjection;

// A shape a map view draws over its ground and under its annotations, in the map's coordinate
// system. Overlays are shared objects (std::shared_ptr); main thread only.
class Overlay {
public:
    virtual ~Overlay() = default;
    // Draws the overlay through projection; the painter is the map view's, in its points.
    virtual void draw(QPainter& painter, const MapProjection& projection) const = 0;
};

} // namespace kit

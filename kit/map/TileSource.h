#pragma once

class QPainter;
class QRectF;

namespace kit {

class MapProjection;

// Where real map content (streets, water, names) could come from. A map view with a tile source
// lets it draw the ground of the area it shows, over its own calm ground and under the grid,
// the overlays and the annotations. The kit ships none; maps draw their own ground.
class TileSource {
public:
    virtual ~TileSource() = default;
    // Draws what the source has for area (the view's points) through projection. A source whose
    // tiles are not at hand yet draws what it has and calls back its map view to repaint later.
    virtual void draw(QPainter& painter, const MapProjection& projection, const QRectF& area) = 0;
};

} // namespace kit

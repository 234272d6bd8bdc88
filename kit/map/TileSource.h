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
    // Draws what the source has at hand for area (the view's points) through projection; the
    // map view draws again at its next change. Must not block.
    virtual void draw(QPainter& painter, const MapProjection& projection, const QRectF& area) = 0;
};

} // namespace kit

#pragma once

#include "kit/map/Coordinate.h"
#include "kit/map/MapScale.h"
#include "kit/map/UserLocation.h"

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace kit {

class MapProjection;
class TileSource;

// What a map view draws itself, in its own points: the calm ground (or a tile source's), the
// latitude/longitude grid with its labels, the phone's mark, the scale bar and the zoom buttons.
// Stateless; main thread only.
class MapPainter {
public:
    static inline const QColor kGround{0xf2, 0xef, 0xe9};
    static inline const QColor kInk{0x37, 0x41, 0x4d};
    static inline const QColor kControlLine{0xd5, 0xda, 0xdf};
    static inline const QColor kShadow{0, 0, 0, 40};

    enum class Pressed { None, ZoomIn, ZoomOut };

    static void drawGround(QPainter& painter, const QRectF& area, TileSource* tiles,
                           const MapProjection& projection);
    // Lines every step degrees with labels, and faint lines between them, over shown. Over a
    // tile source's ground the lines are translucent; over the calm ground opaque of the same
    // look (opaque spans are filled directly, translucent ones blended one by one).
    static void drawGrid(QPainter& painter, const QRectF& shown, const MapProjection& projection,
                         double step, bool overTiles);
    // The phone's mark at spot, with a fan towards heading when one is known.
    static void drawUserMark(QPainter& painter, const QPointF& spot, std::optional<double> heading);
    // The bar at the bottom left of shown, its length written above it.
    static void drawScaleBar(QPainter& painter, const QRectF& shown, const MapScale::ScaleBar& bar);
    // The two buttons, one above the other; a button that cannot zoom further is drawn faint.
    static void drawZoomButtons(QPainter& painter, const QRectF& in, const QRectF& out,
                                Pressed pressed, bool canZoomIn, bool canZoomOut);
};

} // namespace kit

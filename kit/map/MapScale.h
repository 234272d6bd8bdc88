#pragma once

#include <QString>

namespace kit {

// The measures a map view draws over its ground: the spacing and labels of the
// latitude/longitude grid and the length of the scale bar, each a round number of the 1-2-5
// series.
class MapScale {
public:
    // Grid lines stand at least this far apart, in points.
    static constexpr double kMinGridSpacing = 72;
    // The scale bar is at most this long, in points.
    static constexpr double kMaxScaleBarLength = 90;

    struct ScaleBar {
        double metres = 0;
        double points = 0;
        QString text; // "200米", "1公里"
    };

    // Degrees between two grid lines when one point spans degreesPerPoint.
    static double gridStep(double degreesPerPoint);
    // The label of the grid line at degrees, with as many decimals as step needs:
    // "39.915°N", "0°", "116.40°E", "73.5°W".
    static QString latitudeLabel(double degrees, double step);
    static QString longitudeLabel(double degrees, double step);
    // The longest round distance that fits kMaxScaleBarLength at metresPerPoint.
    static ScaleBar scaleBar(double metresPerPoint);
};

} // namespace kit

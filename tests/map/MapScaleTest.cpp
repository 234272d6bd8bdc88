// The map's measures: the projection's round trip and scale, the grid's spacing and labels and
// the scale bar's round lengths.

#include "kit/map/MapScale.h"
#include "kit/map/MapProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kit::Coordinate;
using kit::MapProjection;
using kit::MapScale;

TEST(MapScaleTest, ProjectionPutsTheCentreOnTheAnchorAndRoundTrips) {
    // The anchor (160, 240) is the centre of a 320 × 480 view, so the given coordinate must land
    // exactly on it.
    const MapProjection projection({39.915, 116.404}, 15, QPointF(160, 240));
    const QPointF centre = projection.pointForCoordinate({39.915, 116.404});
    EXPECT_NEAR(centre.x(), 160, 1e-9);
    EXPECT_NEAR(centre.y(), 240, 1e-9);
    // North is up, east is right.
    EXPECT_LT(projection.pointForCoordinate({39.916, 116.404}).y(), 240);
    EXPECT_GT(projection.pointForCoordinate({39.915, 116.405}).x(), 160);
    // Corners and a fractional point, taken to a coordinate and back, must return within 1e-6
    // points.
    for (const QPointF point : {QPointF(0, 0), QPointF(320, 480), QPointF(17.5, 301.25)}) {
        const QPointF back = projection.pointForCoordinate(projection.coordinateForPoint(point));
        EXPECT_NEAR(back.x(), point.x(), 1e-6);
        EXPECT_NEAR(back.y(), point.y(), 1e-6);
    }
    // At zoom 15 on the equator one point spans about 4.78 m; at 60° half as much.
    EXPECT_NEAR(MapProjection({0, 0}, 15, {}).metresPerPoint(), 4.777, 0.001);
    // Metres per point shrink with the cosine of latitude, and cos 60° = 0.5 halves the equator's
    // figure.
    EXPECT_NEAR(MapProjection({60, 0}, 15, {}).metresPerPoint(), 4.777 / 2, 0.001);
    // The poles are drawn at the projection's edge, not at infinity.
    EXPECT_TRUE(std::isfinite(projection.pointForCoordinate({90, 0}).y()));
}

TEST(MapScaleTest, GridStepsAreRoundAndAtLeastTheMinimumSpacingApart) {
    struct Case {
        double zoom;
        double step;
    };
    // The expected steps follow a 1, 2, 5 pattern times a power of ten, such as 20, 0.5, 0.05 and
    // 0.002.
    const Case cases[] = {{3, 20}, {8, 0.5}, {12, 0.05}, {15, 0.005}, {16, 0.002}, {19, 0.0002}};
    for (const Case& c : cases) {
        // Degrees per point are 360 divided by the world's width in points, kTileSize · 2^zoom.
        const double degreesPerPoint = 360.0 / (MapProjection::kTileSize * std::exp2(c.zoom));
        const double step = MapScale::gridStep(degreesPerPoint);
        EXPECT_DOUBLE_EQ(step, c.step) << "zoom " << c.zoom;
        // Measured in points, the step must not fall below kMinGridSpacing.
        EXPECT_GE(step / degreesPerPoint, MapScale::kMinGridSpacing);
    }
}

TEST(MapScaleTest, GridLabelsCarryTheStepsDecimalsAndTheHemisphere) {
    struct Case {
        double degrees;
        double step;
        bool latitude;
        const char* label;
    };
    // The number of decimals follows the step, so 116.4 at a step of 0.005 prints as 116.400. The
    // sign turns into S or W, and values that print as zero get no hemisphere.
    const Case cases[] = {
        {39.915, 0.005, true, "39.915°N"},
        {116.4, 0.005, false, "116.400°E"},
        {-33.85, 0.05, true, "33.85°S"},
        {-73.5, 0.5, false, "73.5°W"},
        {0, 0.005, true, "0°"},
        {1e-12, 0.005, false, "0°"},
        {120, 20, false, "120°E"},
        {0.002, 0.002, true, "0.002°N"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((c.latitude ? MapScale::latitudeLabel(c.degrees, c.step)
                              : MapScale::longitudeLabel(c.degrees, c.step))
                      .toStdString(),
                  c.label);
}

TEST(MapScaleTest, ScaleBarIsTheLongestRoundDistanceThatFits) {
    struct Case {
        double metresPerPoint;
        double metres;
        const char* text;
    };
    // At 1000 m and above the text switches from 米 to 公里.
    const Case cases[] = {{4.777, 200, "200米"}, {2.389, 200, "200米"},       {1.194, 100, "100米"},
                          {9.555, 500, "500米"}, {19.11, 1000, "1公里"},      {38.2, 2000, "2公里"},
                          {0.149, 10, "10米"},   {30000, 2000000, "2000公里"}};
    for (const Case& c : cases) {
        const MapScale::ScaleBar bar = MapScale::scaleBar(c.metresPerPoint);
        EXPECT_DOUBLE_EQ(bar.metres, c.metres) << c.metresPerPoint;
        EXPECT_EQ(bar.text.toStdString(), c.text);
        EXPECT_LE(bar.points, MapScale::kMaxScaleBarLength + 1e-9);
        // Round lengths in the 1, 2, 5 pattern are at most 2.5 apart, so the longest one that fits
        // exceeds the maximum divided by 2.5.
        EXPECT_GT(bar.points, MapScale::kMaxScaleBarLength / 2.5 - 1e-9);
    }
    // A zero or NaN scale yields a bar of length 0.
    EXPECT_EQ(MapScale::scaleBar(0).points, 0);
    EXPECT_EQ(MapScale::scaleBar(std::nan("")).points, 0);
}

} // namespace

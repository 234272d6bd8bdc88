// The satellite-to-map conversion against reference points on which public implementations of
// the published formula agree, and the places it leaves alone.

#include "kit/map/CoordinateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kit::Coordinate;
using kit::CoordinateConverter;

constexpr double kTolerance = 1e-6;

struct Reference {
    const char* place;
    Coordinate satellite;
    Coordinate map;
};

TEST(CoordinateConverterTest, MatchesReferencePointsInChina) {
    const Reference references[] = {
        {"Beijing, the capital's centre",
         {39.915, 116.404},
         {39.91640428150164, 116.41024449916938}},
        {"Beijing, west", {39.911954, 116.377817}, {39.91334545536069, 116.38404722455657}},
        {"Beijing, north-west", {40.0, 116.0}, {40.001213650174, 116.006141221789}},
        {"Beijing, the square", {39.90734, 116.39089}, {39.90874107, 116.39713094}},
        {"Shanghai", {31.1774276, 121.5272106}, {31.17530398364597, 121.531541859215}},
        {"Jiaxing", {30.6107779, 121.0917077}, {30.608604331756705, 121.09626935575027}},
        {"Shenzhen", {22.543847, 113.912316}, {22.540796131694766, 113.9171764808363}},
        {"Zhengzhou", {34.829793, 113.647881}, {34.8287280094783, 113.65396374215176}},
    };
    for (const Reference& r : references) {
        const Coordinate got = CoordinateConverter::toMapCoordinate(r.satellite);
        EXPECT_NEAR(got.latitude, r.map.latitude, kTolerance) << r.place;
        EXPECT_NEAR(got.longitude, r.map.longitude, kTolerance) << r.place;
        EXPECT_FALSE(CoordinateConverter::isOutsideChina(r.satellite)) << r.place;
    }
}

// Outside the box (and on its open side of each edge) the coordinate comes back as it was; so
// does one that is no coordinate at all.
TEST(CoordinateConverterTest, LeavesPlacesOutsideChinaAndInvalidCoordinatesAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Coordinate unchanged[] = {
        {0, 0},           {51.5072, -0.1276}, {35.6812, 139.7671}, {-33.8688, 151.2093},
        {0, 116.404},     {0.8292, 116.0},    {55.8272, 116.0},    {39.9, 72.0039},
        {39.9, 137.8348}, {nan, 116.4},       {39.9, inf},         {91, 116.4},
    };
    for (const Coordinate& c : unchanged) {
        EXPECT_TRUE(CoordinateConverter::isOutsideChina(c)) << c.latitude << "," << c.longitude;
        const Coordinate got = CoordinateConverter::toMapCoordinate(c);
        EXPECT_TRUE((std::isnan(c.latitude) && std::isnan(got.latitude)) ||
                    got.latitude == c.latitude);
        EXPECT_TRUE((std::isnan(c.longitude) && std::isnan(got.longitude)) ||
                    got.longitude == c.longitude);
    }
    // Just inside each edge the offset applies.
    for (const Coordinate& c : {Coordinate{0.8294, 116.0}, Coordinate{55.827, 116.0},
                                Coordinate{39.9, 72.005}, Coordinate{39.9, 137.8346}}) {
        EXPECT_FALSE(CoordinateConverter::isOutsideChina(c));
        EXPECT_NE(CoordinateConverter::toMapCoordinate(c), c);
    }
}

} // namespace

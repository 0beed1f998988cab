// Shared helpers of the grid tests: the table filled once, degrees to radians,
// and the Hayford UTM plane of a zone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv::test {

struct GridTest : ::testing::Test {
    void SetUp() override {}
};

inline double rad(double deg) { return deg * PI / 180.0; }
inline double deg(double r) { return r * 180.0 / PI; }

inline double central_meridian(int zone) { return RADIAN(30000.) + (zone - 31) * RADIAN(60000.); }

struct Plane {
    double E;  // false easting 500 000 m included
    double N;
};

// ED50 UTM easting and northing of a point in the given zone, unrounded.
inline Plane utm(int zone, double lon, double lat) {
    const GridPoint g = GGAUSS(HAYFORD.axes(), {lon - central_meridian(zone), lat});
    return {g.E + 500000.0, g.N};
}

inline int zone_of(const std::string& ref) { return std::stoi(ref.substr(0, 2)); }

}  // namespace griv::test

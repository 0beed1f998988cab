// Radii of curvature and geographic <-> geocentric, against the worked
// examples and against GeographicLib's exact geocentric conversion.
#include "geodesy/ellipsoid.hpp"

#include <gtest/gtest.h>
#include <GeographicLib/Geocentric.hpp>

#include <cmath>

#include "geodesy/angles.hpp"
#include "geodesy_cases.hpp"

namespace griv {
namespace {

TEST(Ellipsoid, DerivedQuantitiesComeFromAandB) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        double f = (e.a - e.b) / e.a;
        EXPECT_NEAR(E2(e.a, e.b), f * (2.0 - f), 1e-17) << name;
        EXPECT_NEAR(EP2(e.a, e.b), E2(e.a, e.b) / (1.0 - E2(e.a, e.b)), 1e-17) << name;
    }
    // b to the millimetre, so the Hayford flattening is only near 1/297.
    double fH = (HAYFORD.a - HAYFORD.b) / HAYFORD.a;
    EXPECT_NEAR(1.0 / fH, 297.0, 1e-4);
    EXPECT_NE(1.0 / fH, 297.0);
}

TEST(Ellipsoid, RadiiAtEquatorPoleAnd45) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        EXPECT_EQ(N0(e.a, e.b, 0.0), e.a) << name;
        EXPECT_NEAR(N0(e.a, e.b, PI / 2.0), e.a * e.a / e.b, 1e-8) << name;
        EXPECT_NEAR(RO0(e.a, e.b, PI / 2.0), e.a * e.a / e.b, 1e-8) << name;
        EXPECT_NEAR(RO0(e.a, e.b, 0.0), e.b * e.b / e.a, 1e-8) << name;
        double N = N0(e.a, e.b, deg(45.0));
        double rho = RO0(e.a, e.b, deg(45.0));
        EXPECT_GT(N, rho) << name;
        EXPECT_LT(rho, e.a) << name;
    }
}

TEST(Ellipsoid, WorkedRoundTripHayford) {
    const auto [lam, phi, h] =
        XYZGC2GEOG(HAYFORD.axes(), GEOG2XYZGC(HAYFORD.axes(), {deg(12.0), deg(42.0), 100.0}));
    EXPECT_NEAR(lam, deg(12.0), 1e-15);
    EXPECT_NEAR(phi, deg(42.0), 1e-15);
    EXPECT_NEAR(h, 100.0, 5e-7);  // 100.000 m to far below a millimetre
}

TEST(Ellipsoid, OriginOfAnglesIsTheSemiMajorAxis) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        const auto [X, Y, Z] = GEOG2XYZGC(e.axes(), {0.0, 0.0, 0.0});
        EXPECT_EQ(X, e.a) << name;
        EXPECT_EQ(Y, 0.0) << name;
        EXPECT_EQ(Z, 0.0) << name;
        const auto [lam, phi, h] = XYZGC2GEOG(e.axes(), {X, Y, Z});
        EXPECT_EQ(lam, 0.0) << name;
        EXPECT_EQ(phi, 0.0) << name;
        EXPECT_EQ(h, 0.0) << name;
    }
}

// Signs survive on every side, including X < 0 (more than 90 degrees from the
// frame's meridian), which the two-argument arctangent gets right.
TEST(Ellipsoid, RoundTripKeepsSignsAndQuadrants) {
    const struct {
        double lon, lat, h;
    } cases[] = {{-5.0, -30.0, 10.0},     {12.0, -42.0, 0.0}, {100.0, 42.0, 50.0},
                 {-170.0, -60.0, 3000.0}, {179.5, 10.0, 0.0}, {-91.0, 45.0, -20.0},
                 {90.0, 0.0, 0.0}};
    for (const auto& c : cases) {
        const auto [lam, phi, h] =
            XYZGC2GEOG(HAYFORD.axes(), GEOG2XYZGC(HAYFORD.axes(), {deg(c.lon), deg(c.lat), c.h}));
        EXPECT_NEAR(lam, deg(c.lon), 1e-14) << c.lon << " " << c.lat;
        EXPECT_NEAR(phi, deg(c.lat), 1e-13) << c.lon << " " << c.lat;
        EXPECT_NEAR(h, c.h, 1e-6) << c.lon << " " << c.lat;
    }
}

// On the polar axis: longitude 0, latitude +-90 by the sign of Z (+90 for
// Z = 0), height |Z| - b; never NaN.
TEST(Ellipsoid, PolarAxis) {
    const struct {
        double X, Y, Z;
        double phi_deg;
    } cases[] = {{0.0, 0.0, HAYFORD.b + 100.0, 90.0},
                 {0.0, 0.0, -(HAYFORD.b + 50.0), -90.0},
                 {0.0, 0.0, 0.0, 90.0},
                 {-0.0, 0.0, -0.0, 90.0},
                 {0.0, -0.0, HAYFORD.b - 10.0, 90.0}};
    for (const auto& c : cases) {
        const auto [lam, phi, h] = XYZGC2GEOG(HAYFORD.axes(), {c.X, c.Y, c.Z});
        EXPECT_EQ(lam, 0.0);
        EXPECT_EQ(phi, c.phi_deg > 0 ? PI / 2.0 : -PI / 2.0) << c.Z;
        EXPECT_EQ(h, std::fabs(c.Z) - HAYFORD.b) << c.Z;
    }
}

// Against GeographicLib::Geocentric on each ellipsoid (f = (a-b)/a), |lat| up
// to 89 deg, every longitude, h from -100 m to 10 km.
// Bounds proved: forward 1e-8 m per coordinate; Bowring's one pass back to
// 2e-6 m in latitude, longitude and height (measured 0.9 um, 3 nm, 1.1 um).
TEST(Ellipsoid, GeocentricAgreesWithGeographicLibWithin1e8mForwardAnd2umBack) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        GeographicLib::Geocentric gc(e.a, (e.a - e.b) / e.a);
        double worst_fwd = 0, worst_lat = 0, worst_lon = 0, worst_h = 0;
        for (double lat = -89.0; lat <= 89.0; lat += 1.0)
            for (double lon = -179.0; lon <= 179.0; lon += 4.0)
                for (double h : {-100.0, 0.0, 1000.0, 10000.0}) {
                    double x, y, z;
                    const auto [X, Y, Z] = GEOG2XYZGC(e.axes(), {deg(lon), deg(lat), h});
                    gc.Forward(lat, lon, h, x, y, z);
                    worst_fwd = std::fmax(
                        worst_fwd,
                        std::fmax(std::fabs(X - x), std::fmax(std::fabs(Y - y), std::fabs(Z - z))));
                    double lat2, lon2, h2;
                    const auto [lam, phi, hh] = XYZGC2GEOG(e.axes(), {x, y, z});
                    gc.Reverse(x, y, z, lat2, lon2, h2);
                    worst_lat = std::fmax(worst_lat, std::fabs(phi - deg(lat2)) * e.a);
                    worst_lon =
                        std::fmax(worst_lon, std::fabs(std::remainder(lam - deg(lon2), 2 * PI)) *
                                                 e.a * std::cos(deg(lat)));
                    worst_h = std::fmax(worst_h, std::fabs(hh - h2));
                }
        EXPECT_LT(worst_fwd, 1e-8) << name;
        EXPECT_LT(worst_lat, 2e-6) << name;
        EXPECT_LT(worst_lon, 2e-6) << name;
        EXPECT_LT(worst_h, 2e-6) << name;
    }
}

}  // namespace
}  // namespace griv

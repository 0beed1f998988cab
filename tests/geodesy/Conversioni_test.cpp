// The ten datum shifts: the stated behaviours, and the first point of the
// letter-A example run carried from Roma 1940 to the other datums.
#include "geodesy/Conversioni.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy_cases.hpp"

namespace griv {
namespace {

const Shift ALL[] = {RM4_ED5_GW, ED5_GW_RM4, RM4_BES_GE, BES_GE_RM4, RM4_BES_RS,
                     BES_RS_RM4, RM4_BES_CA, BES_CA_RM4, RM4_W84_GW, W84_GW_RM4};

TEST(Conversioni, OriginGoesToTheTranslation) {
    for (Shift s : ALL) {
        double X, Y, Z;
        CONVERTI(s, 0.0, 0.0, 0.0, X, Y, Z);
        const ShiftParams& p = SHIFT_PARAMS(s);
        EXPECT_EQ(X, p.TX) << s;
        EXPECT_EQ(Y, p.TY) << s;
        EXPECT_EQ(Z, p.TZ) << s;
    }
}

// Spot checks that the table holds the printed decimals in the right slots.
TEST(Conversioni, TableHoldsThePrintedDecimals) {
    const ShiftParams& ed = SHIFT_PARAMS(RM4_ED5_GW);
    EXPECT_EQ(ed.TX, 96.2308575761);
    EXPECT_EQ(ed.K, 0.999978942436);
    EXPECT_EQ(ed.ry, 2.825204498e-05);
    const ShiftParams& w = SHIFT_PARAMS(W84_GW_RM4);
    EXPECT_EQ(w.TY, 249.332362657);
    EXPECT_EQ(w.rz, 3.34903996353e-05);
    const ShiftParams& ca = SHIFT_PARAMS(BES_CA_RM4);
    EXPECT_EQ(ca.TZ, 481.253928908);
    EXPECT_EQ(ca.rx, -3.94108299038e-06);
    EXPECT_EQ(ca.rz, 5.65688116725e-07);
}

// A unit vector along each axis picks out one column of the rotation, scaled by K.
TEST(Conversioni, RotationMatrixColumns) {
    for (Shift s : ALL) {
        const ShiftParams& p = SHIFT_PARAMS(s);
        const double u = 1e6;
        double X, Y, Z;
        CONVERTI(s, u, 0.0, 0.0, X, Y, Z);
        EXPECT_NEAR(X - p.TX, u * p.K, 1e-8);
        EXPECT_NEAR(Y - p.TY, -p.rz * u * p.K, 1e-8);
        EXPECT_NEAR(Z - p.TZ, p.ry * u * p.K, 1e-8);
        CONVERTI(s, 0.0, u, 0.0, X, Y, Z);
        EXPECT_NEAR(X - p.TX, p.rz * u * p.K, 1e-8);
        EXPECT_NEAR(Y - p.TY, u * p.K, 1e-8);
        EXPECT_NEAR(Z - p.TZ, -p.rx * u * p.K, 1e-8);
        CONVERTI(s, 0.0, 0.0, u, X, Y, Z);
        EXPECT_NEAR(X - p.TX, -p.ry * u * p.K, 1e-8);
        EXPECT_NEAR(Y - p.TY, p.rx * u * p.K, 1e-8);
        EXPECT_NEAR(Z - p.TZ, u * p.K, 1e-8);
    }
}

// lambda = 0, phi = 42 deg, h = 0 on Hayford (Roma 1940).
struct MeridianCase {
    Shift s;
    double y_lo, y_hi;  // m, the Y the point picks up
};

TEST(Conversioni, MonteMarioMeridianPointLeavesItsPlane) {
    double X, Y, Z;
    GEOG2XYZGC(0.0, deg(42.0), 0.0, HAYFORD.a, HAYFORD.b, X, Y, Z);
    ASSERT_EQ(Y, 0.0);
    const MeridianCase cases[] = {
        {RM4_ED5_GW, -0.10, -0.03},  // a few centimetres (-7.1 cm)
        {RM4_W84_GW, 0.2, 0.9},      // some decimetres (50 cm)
    };
    for (const auto& c : cases) {
        double X2, Y2, Z2;
        CONVERTI(c.s, X, Y, Z, X2, Y2, Z2);
        EXPECT_GT(Y2, c.y_lo) << c.s;
        EXPECT_LT(Y2, c.y_hi) << c.s;
        EXPECT_GT(std::fabs(X2 - X), 100.0) << c.s;
        EXPECT_GT(std::fabs(Z2 - Z), 10.0) << c.s;
    }
}

// Forward then reverse set: the residual is real and not corrected.
// At (0, 42 deg, 0): ED50 7.6 mm, WGS84 20.8 mm, Bessel 0.01 to 0.5 mm.
TEST(Conversioni, RoundTripResiduals) {
    const struct {
        Shift fwd, back;
        double lo, hi;  // m
    } cases[] = {
        {RM4_ED5_GW, ED5_GW_RM4, 0.005, 0.011},  // about 8 mm
        {RM4_W84_GW, W84_GW_RM4, 0.015, 0.030},  // about 2 cm
        {RM4_BES_GE, BES_GE_RM4, 0.0, 0.001},    // below 1 mm
        {RM4_BES_RS, BES_RS_RM4, 0.0, 0.001},
        {RM4_BES_CA, BES_CA_RM4, 0.0, 0.001},
    };
    double X, Y, Z;
    GEOG2XYZGC(0.0, deg(42.0), 0.0, HAYFORD.a, HAYFORD.b, X, Y, Z);
    for (const auto& c : cases) {
        double X2, Y2, Z2, X3, Y3, Z3;
        CONVERTI(c.fwd, X, Y, Z, X2, Y2, Z2);
        CONVERTI(c.back, X2, Y2, Z2, X3, Y3, Z3);
        double d = std::sqrt((X3 - X) * (X3 - X) + (Y3 - Y) * (Y3 - Y) + (Z3 - Z) * (Z3 - Z));
        EXPECT_GE(d, c.lo) << c.fwd;
        EXPECT_LT(d, c.hi) << c.fwd;
    }
}

// Point P.1 of the letter-A example: typed on Roma 1940, shown on the other
// datums with the MM_OFFSET of each (texts and heights as in its report).
TEST(Conversioni, ExampleRunPointThroughTheHub) {
    const double lam = RADIAN(2458.597), phi = RADIAN(420825.601), h = 1534.783;
    double X, Y, Z;
    GEOG2XYZGC(lam, phi, h, HAYFORD.a, HAYFORD.b, X, Y, Z);
    const struct {
        Shift s;
        Ellipsoid e;
        double mm_offset;  // sexagesimal
        const char *lon, *lat;
        double q;
    } cases[] = {
        {RM4_W84_GW, WGS84_ELL, 122707.658, " 12^52'06.316\"", " 42^08'27.956\"", 1585.772},
        {RM4_BES_GE, BESSEL, 33151.131, " 03^56'49.994\"", " 42^08'24.573\"", 1535.229},
        {RM4_BES_RS, BESSEL, 0.0, " 00^24'58.842\"", " 42^08'24.762\"", 1534.763},
        {RM4_BES_CA, BESSEL, -30406.155, "-02^39'07.511\"", " 42^08'24.583\"", 1534.988},
    };
    for (const auto& c : cases) {
        double X2, Y2, Z2, lam2, phi2, h2;
        CONVERTI(c.s, X, Y, Z, X2, Y2, Z2);
        XYZGC2GEOG(lam2, phi2, h2, c.e.a, c.e.b, X2, Y2, Z2);
        EXPECT_EQ(R2G(lam2 + RADIAN(c.mm_offset)), c.lon) << c.s;
        EXPECT_EQ(R2G(phi2), c.lat) << c.s;
        EXPECT_NEAR(h2, c.q, 0.0005) << c.s;
    }
}

}  // namespace
}  // namespace griv

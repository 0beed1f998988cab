// Cassini-Soldner: the worked examples about the Siena origin, the round trip,
// the letter-A example systems, and GeographicLib's geodesic Cassini-Soldner
// on Bessel as the exact reference (its x, y are our Y, X).
#include "geodesy/cassini.hpp"

#include <GeographicLib/CassiniSoldner.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "geodesy/Conversioni.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"

namespace griv {
namespace {

const double A = BESSEL.a, B = BESSEL.b;
const double LAM0 = RADIAN(22439.027), PHI0 = RADIAN(431903.126);  // Siena
const double SEC = PI / 180.0 / 3600.0;

TEST(Cassini, OriginMapsToZeroAndBack) {
    double X, Y, lam, phi;
    GEORET(X, Y, LAM0, PHI0, A, B, LAM0, PHI0);
    EXPECT_EQ(X, 0.0);
    EXPECT_EQ(Y, 0.0);
    RETGEO(0.0, 0.0, LAM0, PHI0, A, B, lam, phi);
    EXPECT_EQ(lam, LAM0);
    EXPECT_EQ(phi, PHI0);
}

struct OffsetCase {
    const char* why;
    double dlam_sec, dphi_sec;
    double X_lo, X_hi, Y_lo, Y_hi;  // m
};

TEST(Cassini, PointsAroundSiena) {
    const OffsetCase cases[] = {
        {"600\" east: Y ~13.5 km, X ~13 m north", 600, 0, 10.0, 16.0, 13.4e3, 13.6e3},
        {"600\" west: negative Y", -600, 0, 10.0, 16.0, -13.6e3, -13.4e3},
        {"600\" north: Y = 0, X ~18.5 km", 0, 600, 18.4e3, 18.6e3, 0.0, 0.0},
        {"600\" south: negative X", 0, -600, -18.6e3, -18.4e3, 0.0, 0.0},
        {"south-west quadrant", -300, -300, -9.4e3, -9.0e3, -6.9e3, -6.6e3},
    };
    for (const auto& c : cases) {
        double X, Y;
        GEORET(X, Y, LAM0, PHI0, A, B, LAM0 + c.dlam_sec * SEC, PHI0 + c.dphi_sec * SEC);
        EXPECT_GE(X, c.X_lo) << c.why;
        EXPECT_LE(X, c.X_hi) << c.why;
        EXPECT_GE(Y, c.Y_lo) << c.why;
        EXPECT_LE(Y, c.Y_hi) << c.why;
    }
}

// Worst ground error of GEORET against the exact Cassini-Soldner, and of the
// RETGEO round trip, over a ring of points at up to `radius` from Siena.
struct Worst {
    double X, Y, round_trip;
};

Worst worst_within(double radius) {
    GeographicLib::CassiniSoldner cs(PHI0 * 180.0 / PI, LAM0 * 180.0 / PI,
                                     GeographicLib::Geodesic(A, (A - B) / A));
    Worst w{0, 0, 0};
    for (int i = 0; i < 72; ++i)
        for (double r = radius / 8.0; r <= radius + 1.0; r += radius / 8.0) {
            double az = i * 5.0 * PI / 180.0;
            double lat, lon, x, y;
            cs.Reverse(r * std::sin(az), r * std::cos(az), lat, lon);
            cs.Forward(lat, lon, x, y);
            double X, Y, lam, phi, x2, y2;
            GEORET(X, Y, LAM0, PHI0, A, B, lon * PI / 180.0, lat * PI / 180.0);
            w.X = std::fmax(w.X, std::fabs(X - y));
            w.Y = std::fmax(w.Y, std::fabs(Y - x));
            RETGEO(X, Y, LAM0, PHI0, A, B, lam, phi);
            cs.Forward(phi * 180.0 / PI, lam * 180.0 / PI, x2, y2);
            w.round_trip = std::fmax(w.round_trip, std::hypot(x2 - x, y2 - y));
        }
    return w;
}

// Measured: within 50 km X 0.024 mm, Y 0.008 mm, round trip 0.025 mm;
// within 100 km X 0.38 mm, Y 0.27 mm, round trip 0.46 mm (at 100 km E/W).
TEST(Cassini, AgreesWithGeodesicCassiniSoldner) {
    const struct {
        double radius;  // m
        double xy_mm, round_trip_mm;
    } bounds[] = {
        {50e3, 0.03, 0.03},   // well below a millimetre to 50 km
        {100e3, 0.4, 0.5},    // well under 1 mm; round trip within 0.5 mm at 100 km
    };
    for (const auto& b : bounds) {
        Worst w = worst_within(b.radius);
        EXPECT_LT(w.X * 1e3, b.xy_mm) << b.radius;
        EXPECT_LT(w.Y * 1e3, b.xy_mm) << b.radius;
        EXPECT_LT(w.round_trip * 1e3, b.round_trip_mm) << b.radius;
    }
}

// The letter-A example, point P.1: typed on Roma 1940, carried to Bessel
// Genova through the hub (longitudes then counted from Genova Osservatorio),
// and projected; the report's X and Y to the centimetre.
TEST(Cassini, ExampleRunCadastralSystems) {
    double X1, Y1, Z1, X2, Y2, Z2, lam, phi, h;
    GEOG2XYZGC(RADIAN(2458.597), RADIAN(420825.601), 1534.783, HAYFORD.a, HAYFORD.b, X1, Y1, Z1);
    CONVERTI(RM4_BES_GE, X1, Y1, Z1, X2, Y2, Z2);
    XYZGC2GEOG(lam, phi, h, A, B, X2, Y2, Z2);
    lam = lam + RADIAN(33151.131);
    const struct {
        const char* name;
        double lon0, lat0;  // sexagesimal
        const char* text;
    } cases[] = {
        {"Genova", 104.18, 442738.02, "X= -250285.66 Y=  324683.85"},
        {"Gorgona", 5821.261, 432537.41, "X= -138659.35 Y=  245830.88"},
        {"Montecristo", 12317.115, 422013.592, "X=  -18703.52 Y=  211503.02"},
    };
    for (const auto& c : cases) {
        double X, Y;
        GEORET(X, Y, RADIAN(c.lon0), RADIAN(c.lat0), A, B, lam, phi);
        char buf[64];
        std::snprintf(buf, sizeof buf, "X=%11.2f Y=%11.2f", X, Y);
        EXPECT_STREQ(buf, c.text) << c.name;
    }
}

}  // namespace
}  // namespace griv

// Cassini-Soldner: the worked examples about the Siena origin, the letter-A
// example systems, and GeographicLib's geodesic Cassini-Soldner on Bessel as
// the exact reference for both directions (its x, y are our Y, X).
#include "geodesy/cassini.hpp"

#include <gtest/gtest.h>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geodesic.hpp>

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
    const CassiniPoint c = GEORET({A, B}, {LAM0, PHI0}, {LAM0, PHI0});
    EXPECT_EQ(c.X, 0.0);
    EXPECT_EQ(c.Y, 0.0);
    const LonLat p = RETGEO({A, B}, {LAM0, PHI0}, {0.0, 0.0});
    EXPECT_EQ(p.lam, LAM0);
    EXPECT_EQ(p.phi, PHI0);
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
        const auto [X, Y] =
            GEORET({A, B}, {LAM0, PHI0}, {LAM0 + c.dlam_sec * SEC, PHI0 + c.dphi_sec * SEC});
        EXPECT_GE(X, c.X_lo) << c.why;
        EXPECT_LE(X, c.X_hi) << c.why;
        EXPECT_GE(Y, c.Y_lo) << c.why;
        EXPECT_LE(Y, c.Y_hi) << c.why;
    }
}

// GEORET and RETGEO each against the exact (geodesic) Cassini-Soldner,
// GeographicLib::CassiniSoldner on Bessel about Siena, over rings of points
// out to 1050 km: the farthest any of the nine origins lies from a point of
// Italy (Genova to Lampedusa), since every point is carried into all nine.
// The inverse is fed the exact X, Y and compared on the ground (geodesic
// distance), so a fault in either direction shows on its own.
struct Worst {
    double X, Y, inverse, round_trip;  // m
};

Worst worst_between(double r_lo, double r_hi) {
    const GeographicLib::Geodesic geod(A, (A - B) / A);
    const GeographicLib::CassiniSoldner cs(PHI0 * 180.0 / PI, LAM0 * 180.0 / PI, geod);
    Worst w{0, 0, 0, 0};
    for (int i = 0; i < 72; ++i)
        for (int j = 1; j <= 8; ++j) {
            const double r = r_lo + (r_hi - r_lo) * j / 8.0, az = i * 5.0 * PI / 180.0;
            double lat, lon, x, y, s12;
            cs.Reverse(r * std::sin(az), r * std::cos(az), lat, lon);
            cs.Forward(lat, lon, x, y);
            const CassiniPoint c =
                GEORET({A, B}, {LAM0, PHI0}, {lon * PI / 180.0, lat * PI / 180.0});
            w.X = std::fmax(w.X, std::fabs(c.X - y));
            w.Y = std::fmax(w.Y, std::fabs(c.Y - x));
            LonLat p = RETGEO({A, B}, {LAM0, PHI0}, {y, x});
            geod.Inverse(lat, lon, p.phi * 180.0 / PI, p.lam * 180.0 / PI, s12);
            w.inverse = std::fmax(w.inverse, s12);
            p = RETGEO({A, B}, {LAM0, PHI0}, c);
            geod.Inverse(lat, lon, p.phi * 180.0 / PI, p.lam * 180.0 / PI, s12);
            w.round_trip = std::fmax(w.round_trip, s12);
        }
    return w;
}

// Measured maxima per ring (m):
//   ring (km)    |X - y|   |Y - x|   inverse   round trip
//      0-50      2.3e-5    8e-6      <1e-6     2.5e-5
//     50-100     3.75e-4   2.70e-4   8e-6      4.57e-4
//    100-200     0.0060    0.0088    4.95e-4   0.0104
//    200-300     0.0304    0.0678    0.0057    0.0721
//    300-400     0.0965    0.2935    0.0324    0.2989
//    400-550     0.347     1.509     0.224     1.496
//    550-800     1.656     10.89     2.263     10.59
//    800-1050    5.95      47.69     12.51     45.76
// The series lose accuracy fast beyond a few hundred kilometres, as closed
// Cassini-Soldner series do; the bounds below are those figures with a little
// room, and they are tight enough that a dropped fourth-order term of the
// inverse (about 6 mm at 200 km, 0.35 m at 550 km) or one foot-point pass
// fewer in the forward fails them.
TEST(Cassini, AgreesWithGeodesicCassiniSoldnerOutToAllOfItaly) {
    const struct {
        double r_lo, r_hi;                 // m
        double X, Y, inverse, round_trip;  // m
    } bounds[] = {
        {0, 50e3, 3e-5, 1e-5, 1e-6, 3e-5},           {50e3, 100e3, 4e-4, 3e-4, 1e-5, 5e-4},
        {100e3, 200e3, 0.0065, 0.0095, 6e-4, 0.011}, {200e3, 300e3, 0.032, 0.071, 0.0062, 0.076},
        {300e3, 400e3, 0.10, 0.31, 0.034, 0.31},     {400e3, 550e3, 0.36, 1.58, 0.235, 1.57},
        {550e3, 800e3, 1.75, 11.4, 2.38, 11.1},      {800e3, 1050e3, 6.25, 50.0, 13.1, 48.0},
    };
    for (const auto& b : bounds) {
        const Worst w = worst_between(b.r_lo, b.r_hi);
        const double km = b.r_hi / 1e3;
        EXPECT_LT(w.X, b.X) << "to " << km << " km";
        EXPECT_LT(w.Y, b.Y) << "to " << km << " km";
        EXPECT_LT(w.inverse, b.inverse) << "to " << km << " km";
        EXPECT_LT(w.round_trip, b.round_trip) << "to " << km << " km";
    }
}

// The letter-A example, point P.1: typed on Roma 1940, carried to Bessel
// Genova through the hub (longitudes then counted from Genova Osservatorio),
// and projected; the report's X and Y to the centimetre.
TEST(Cassini, ExampleRunCadastralSystems) {
    Geographic g = XYZGC2GEOG(
        {A, B}, CONVERTI(RM4_BES_GE, GEOG2XYZGC(HAYFORD.axes(),
                                                {RADIAN(2458.597), RADIAN(420825.601), 1534.783})));
    g.lam = g.lam + RADIAN(33151.131);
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
        const auto [X, Y] = GEORET({A, B}, {RADIAN(c.lon0), RADIAN(c.lat0)}, {g.lam, g.phi});
        char buf[64];
        std::snprintf(buf, sizeof buf, "X=%11.2f Y=%11.2f", X, Y);
        EXPECT_STREQ(buf, c.text) << c.name;
    }
}

}  // namespace
}  // namespace griv

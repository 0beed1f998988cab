// Gauss projection: the worked magnitudes, symmetry and round trip, the
// letter-A example grids, and the distance of both directions from the exact
// transverse Mercator (GeographicLib::TransverseMercatorExact, k0 = 0.9996,
// f = (a-b)/a).
#include "geodesy/gauss.hpp"

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <cmath>
#include <cstdio>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy_cases.hpp"

namespace griv {
namespace {

TEST(Gauss, MeridianArcMagnitudes) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        EXPECT_EQ(BPHI(e.axes(), 0.0), 0.0) << name;
        double b45 = BPHI(e.axes(), deg(45.0));
        EXPECT_LT(b45, 5000e3) << name;
        EXPECT_GT(b45, 4980e3) << name;
    }
    double h45 = BPHI(HAYFORD.axes(), deg(45.0));
    double b45 = BPHI(BESSEL.axes(), deg(45.0));
    double w45 = BPHI(WGS84_ELL.axes(), deg(45.0));
    EXPECT_LT(b45, w45);
    EXPECT_LT(w45, h45);
    double quadrant = BPHI(HAYFORD.axes(), deg(90.0));
    EXPECT_GT(quadrant, 10000e3);
    EXPECT_LT(quadrant, 10003e3);
}

// PHIB is only a starting value: about 0.14 deg (16 km) north of the truth.
TEST(Gauss, PhibIsAStartingLatitudeNorthOfTheTruth) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        for (double lat : {38.0, 42.0, 45.0, 47.0}) {
            double over = PHIB(e.axes(), BPHI(e.axes(), deg(lat))) - deg(lat);
            EXPECT_GT(over, deg(0.12)) << name << " " << lat;
            EXPECT_LT(over, deg(0.16)) << name << " " << lat;
        }
    }
}

TEST(Gauss, CentralMeridian) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        for (double lat : {0.0, 36.0, 42.0, 47.0, -20.0}) {
            const auto [E, N, gamma, k] = GGAUSS(e.axes(), {0.0, deg(lat)});
            EXPECT_EQ(E, 0.0) << name << " " << lat;
            EXPECT_EQ(gamma, 0.0) << name << " " << lat;
            EXPECT_EQ(k, 0.9996) << name << " " << lat;
            EXPECT_NEAR(N, 0.9996 * BPHI(e.axes(), deg(lat)), 1e-8) << name << " " << lat;
            EXPECT_EQ(GAUSSG(e.axes(), 0.0, N).lam, 0.0) << name << " " << lat;
        }
    }
}

TEST(Gauss, ThreeDegreesOffAt42North) {
    const auto [E, N, gamma, k] = GGAUSS(HAYFORD.axes(), {deg(3.0), deg(42.0)});
    EXPECT_GT(E, 247e3);
    EXPECT_LT(E, 249e3);
    EXPECT_NEAR(gamma, deg(2.0), deg(0.05));
    EXPECT_GT(k - 1.0, 3.5e-4);
    EXPECT_LT(k - 1.0, 3.7e-4);
}

TEST(Gauss, WestIsTheMirrorOfEast) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        for (double dl : {0.5, 3.0, 6.0}) {
            const auto [Ee, Ne, ge, ke] = GGAUSS(e.axes(), {deg(dl), deg(43.0)});
            const auto [Ew, Nw, gw, kw] = GGAUSS(e.axes(), {deg(-dl), deg(43.0)});
            EXPECT_LT(Ew, 0.0);
            EXPECT_LT(gw, 0.0);
            EXPECT_NEAR(Ew, -Ee, 1e-8) << name << " " << dl;
            EXPECT_NEAR(Nw, Ne, 1e-8) << name << " " << dl;
            EXPECT_NEAR(gw, -ge, 1e-15) << name << " " << dl;
            EXPECT_EQ(kw, ke) << name << " " << dl;
        }
    }
}

// Ground distance between a point and GAUSSG(GGAUSS(point)), lat 36..47 deg.
double worst_round_trip(const Ellipsoid& e, double max_dl) {
    double worst = 0;
    for (double lat = 36.0; lat <= 47.0; lat += 0.5)
        for (double dl = -max_dl; dl <= max_dl + 1e-9; dl += max_dl / 6.0) {
            const GridPoint g = GGAUSS(e.axes(), {deg(dl), deg(lat)});
            const auto [dl2, phi2] = GAUSSG(e.axes(), g.E, g.N);
            double dn = (phi2 - deg(lat)) * RO0(e.a, e.b, deg(lat));
            double de = (dl2 - deg(dl)) * N0(e.a, e.b, deg(lat)) * std::cos(deg(lat));
            worst = std::fmax(worst, std::hypot(dn, de));
        }
    return worst;
}

// Measured: 1.8 mm up to 3 deg, 33 mm at 6 deg.
TEST(Gauss, RoundTripWithin2mmTo3DegreesAnd5cmTo6) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        EXPECT_LT(worst_round_trip(e, 3.0), 0.002) << name;
        double at6 = worst_round_trip(e, 6.0);
        EXPECT_LT(at6, 0.05) << name;
        EXPECT_GT(at6, 0.01) << name;  // a few centimetres: the formulas' own limit
    }
}

struct TmBound {
    double max_dl;  // deg
    double lat_lo, lat_hi;
    double north_mm;  // bound on |N - y|
    double east_mm;   // bound on |E - x|
    double gamma_arcsec;
    double k;
};

// Against the exact transverse Mercator. Measured maxima (Hayford; Bessel and
// WGS84 within 1 %): |dl| <= 1: N 0.103 mm, E 0.003 mm, gamma 0.002", k 5e-9;
// |dl| <= 3: N 8.32 mm at 36 deg (6.18 mm at 42 deg), E 0.69 mm,
// gamma 0.053", k 3.9e-7.
TEST(Gauss, DistanceFromExactTransverseMercator) {
    const TmBound bounds[] = {
        {1.0, 36.0, 47.0, 0.11, 0.005, 0.003, 6e-9},  // a tenth of a millimetre at 1 deg
        {3.0, 42.0, 42.0, 6.5, 0.7, 0.06, 4e-7},      // about 6 mm at 3 deg, 42 deg N
        {3.0, 36.0, 47.0, 8.5, 0.75, 0.06, 4e-7},     // up to about 8.5 mm at 36 deg N
    };
    for (const auto& [name, e] : ELLIPSOIDS) {
        GeographicLib::TransverseMercatorExact tm(e.a, (e.a - e.b) / e.a, 0.9996);
        for (const auto& b : bounds) {
            double wn = 0, we = 0, wg = 0, wk = 0;
            for (double lat = b.lat_lo; lat <= b.lat_hi + 1e-9; lat += 0.5)
                for (double dl = -b.max_dl; dl <= b.max_dl + 1e-9; dl += b.max_dl / 8.0) {
                    double x, y, g, kk;
                    const auto [E, N, gamma, k] = GGAUSS(e.axes(), {deg(dl), deg(lat)});
                    tm.Forward(0.0, lat, dl, x, y, g, kk);
                    wn = std::fmax(wn, std::fabs(N - y));
                    we = std::fmax(we, std::fabs(E - x));
                    wg = std::fmax(wg, std::fabs(gamma * 180.0 / PI - g) * 3600.0);
                    wk = std::fmax(wk, std::fabs(k - kk));
                }
            EXPECT_LT(wn * 1e3, b.north_mm) << name << " dl " << b.max_dl << " lat " << b.lat_lo;
            EXPECT_LT(we * 1e3, b.east_mm) << name << " dl " << b.max_dl;
            EXPECT_LT(wg, b.gamma_arcsec) << name << " dl " << b.max_dl;
            EXPECT_LT(wk, b.k) << name << " dl " << b.max_dl;
        }
        // Not secretly exact: at 3 deg, 42 deg N the formulas are millimetres off.
        double x, y, g, kk;
        const double N = GGAUSS(e.axes(), {deg(3.0), deg(42.0)}).N;
        tm.Forward(0.0, 42.0, 3.0, x, y, g, kk);
        EXPECT_GT(std::fabs(N - y), 0.005) << name;
    }
}

// GAUSSG against the exact inverse (TransverseMercatorExact::Reverse, same
// ellipsoid, k0 = 0.9996): worst ground distance (geodesic) between the two
// inverses of plane points at 36-47 deg N. Measured (Hayford; Bessel and
// WGS84 within 2 %): |E| <= 100 km 1.45 mm, <= 250 km 7.40 mm, <= 500 km
// 104 mm.
TEST(Gauss, InverseAgreesWithExactTransverseMercator) {
    const struct {
        double max_E;  // m from the central meridian
        double mm;
    } bounds[] = {{100e3, 1.5}, {250e3, 7.5}, {500e3, 106.0}};
    for (const auto& [name, e] : ELLIPSOIDS) {
        GeographicLib::TransverseMercatorExact tm(e.a, (e.a - e.b) / e.a, 0.9996);
        GeographicLib::Geodesic geod(e.a, (e.a - e.b) / e.a);
        for (const auto& b : bounds) {
            double worst = 0;
            for (double lat = 36.0; lat <= 47.0 + 1e-9; lat += 0.25)
                for (double E = -b.max_E; E <= b.max_E + 1.0; E += b.max_E / 20.0) {
                    double x0, N, g, k, lat_x, lon_x, s12;
                    tm.Forward(0.0, lat, 0.0, x0, N, g, k);
                    tm.Reverse(0.0, E, N, lat_x, lon_x);
                    const auto [dl, phi] = GAUSSG(e.axes(), E, N);
                    geod.Inverse(lat_x, lon_x, phi * 180.0 / PI, dl * 180.0 / PI, s12);
                    worst = std::fmax(worst, s12);
                }
            EXPECT_LT(worst * 1e3, b.mm) << name << " |E| <= " << b.max_E;
        }
    }
}

// The same comparison point by point, signed: the closed formulas' own
// departure from the exact inverse, north and east on the ground, measured on
// Hayford and held to a micrometre. The starting latitude PHIB and the
// curvature terms of GAUSSG each leave their mark here; a change to any of
// their terms shows even where it moves the result by a hundredth of a
// millimetre. N is the exact northing of the latitude on the central meridian.
TEST(Gauss, InverseDepartureFromExactPointByPoint) {
    const struct {
        double lat;     // deg, on the central meridian
        double E;       // m
        double dN, dE;  // mm, GAUSSG minus exact
    } cases[] = {
        {22.5, 0e3, +0.3245, +0.0000},   {22.5, 100e3, +0.4507, -0.8379},
        {22.5, 250e3, +4.9053, -1.2421}, {36.0, 0e3, +0.6825, +0.0000},
        {36.0, 100e3, +0.8706, -1.1582}, {36.0, 250e3, +6.9303, -1.4356},
        {42.0, 0e3, +0.7167, +0.0000},   {42.0, 100e3, +0.9235, -1.0605},
        {42.0, 250e3, +7.3068, -1.0481}, {47.0, 0e3, +0.6679, +0.0000},
        {47.0, 100e3, +0.8845, -0.8877}, {47.0, 250e3, +7.3375, -0.5847},
        {60.0, 0e3, +0.3465, +0.0000},   {60.0, 100e3, +0.5566, -0.3271},
        {60.0, 250e3, +6.3683, +0.5346},
    };
    const Ellipsoid e = HAYFORD;
    GeographicLib::TransverseMercatorExact tm(e.a, (e.a - e.b) / e.a, 0.9996);
    for (const auto& c : cases) {
        double x0, N, g, k, lat_x, lon_x;
        tm.Forward(0.0, c.lat, 0.0, x0, N, g, k);
        tm.Reverse(0.0, c.E, N, lat_x, lon_x);
        const auto [dl, phi] = GAUSSG(e.axes(), c.E, N);
        const double lat_r = deg(lat_x);
        const double dN = (phi - lat_r) * RO0(e.a, e.b, lat_r);
        const double dE = (dl - deg(lon_x)) * N0(e.a, e.b, lat_r) * std::cos(lat_r);
        EXPECT_NEAR(dN * 1e3, c.dN, 0.001) << c.lat << " " << c.E;
        EXPECT_NEAR(dE * 1e3, c.dE, 0.001) << c.lat << " " << c.E;
    }
}

// The letter-A example, both points, Gauss-Boaga west (Roma 1940, central
// meridian -3 27 08.4 from Monte Mario, false easting 1500000).
TEST(Gauss, ExampleRunGaussBoagaWest) {
    const struct {
        double lon, lat;  // sexagesimal, from Monte Mario
        const char* text;
        const char* gamma;
        double tau;
    } cases[] = {
        {2458.597, 420825.601, "E=1819722.80 N=4672700.61", " 02^35'52.129\"", 1.00086},
        {-21052.1515, 431109.1291, "E=1603304.24 N=4782326.30", " 00^52'12.108\"", 0.99973},
    };
    for (const auto& c : cases) {
        const auto [E, N, gamma, k] =
            GGAUSS(HAYFORD.axes(), {RADIAN(c.lon) - RADIAN(-32708.4), RADIAN(c.lat)});
        char buf[64];
        std::snprintf(buf, sizeof buf, "E=%10.2f N=%10.2f", E + 1500000.0, N);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(angle_text(gamma), c.gamma);
        EXPECT_NEAR(k, c.tau, 0.000005);
        const auto [dl, phi] = GAUSSG(HAYFORD.axes(), E, N);
        // Both lie over 3 deg from the central meridian: back to a few millimetres.
        EXPECT_NEAR(dl + RADIAN(-32708.4), RADIAN(c.lon), 1e-9);
        EXPECT_NEAR(phi, RADIAN(c.lat), 1e-9);
    }
}

}  // namespace
}  // namespace griv

// Gauss projection: the worked magnitudes, symmetry and round trip, the
// letter-A example grids, and the distance from the exact transverse Mercator
// (GeographicLib::TransverseMercatorExact, k0 = 0.9996, f = (a-b)/a).
#include "geodesy/gauss.hpp"

#include <GeographicLib/TransverseMercatorExact.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy_cases.hpp"

namespace griv {
namespace {

TEST(Gauss, MeridianArcMagnitudes) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        EXPECT_EQ(BPHI(e.a, e.b, 0.0), 0.0) << name;
        double b45 = BPHI(e.a, e.b, deg(45.0));
        EXPECT_LT(b45, 5000e3) << name;
        EXPECT_GT(b45, 4980e3) << name;
    }
    double h45 = BPHI(HAYFORD.a, HAYFORD.b, deg(45.0));
    double b45 = BPHI(BESSEL.a, BESSEL.b, deg(45.0));
    double w45 = BPHI(WGS84_ELL.a, WGS84_ELL.b, deg(45.0));
    EXPECT_LT(b45, w45);
    EXPECT_LT(w45, h45);
    double quadrant = BPHI(HAYFORD.a, HAYFORD.b, deg(90.0));
    EXPECT_GT(quadrant, 10000e3);
    EXPECT_LT(quadrant, 10003e3);
}

// PHIB is only a starting value: about 0.14 deg (16 km) north of the truth.
TEST(Gauss, PhibIsAStartingLatitudeNorthOfTheTruth) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        for (double lat : {38.0, 42.0, 45.0, 47.0}) {
            double over = PHIB(e.a, e.b, BPHI(e.a, e.b, deg(lat))) - deg(lat);
            EXPECT_GT(over, deg(0.12)) << name << " " << lat;
            EXPECT_LT(over, deg(0.16)) << name << " " << lat;
        }
    }
}

TEST(Gauss, CentralMeridian) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        for (double lat : {0.0, 36.0, 42.0, 47.0, -20.0}) {
            double E, N, gamma, k;
            GGAUSS(e.a, e.b, 0.0, deg(lat), E, N, gamma, k);
            EXPECT_EQ(E, 0.0) << name << " " << lat;
            EXPECT_EQ(gamma, 0.0) << name << " " << lat;
            EXPECT_EQ(k, 0.9996) << name << " " << lat;
            EXPECT_NEAR(N, 0.9996 * BPHI(e.a, e.b, deg(lat)), 1e-8) << name << " " << lat;
            double dl, phi;
            GAUSSG(e.a, e.b, 0.0, N, dl, phi);
            EXPECT_EQ(dl, 0.0) << name << " " << lat;
        }
    }
}

TEST(Gauss, ThreeDegreesOffAt42North) {
    double E, N, gamma, k;
    GGAUSS(HAYFORD.a, HAYFORD.b, deg(3.0), deg(42.0), E, N, gamma, k);
    EXPECT_GT(E, 247e3);
    EXPECT_LT(E, 249e3);
    EXPECT_NEAR(gamma, deg(2.0), deg(0.05));
    EXPECT_GT(k - 1.0, 3.5e-4);
    EXPECT_LT(k - 1.0, 3.7e-4);
}

TEST(Gauss, WestIsTheMirrorOfEast) {
    for (const auto& [name, e] : ELLIPSOIDS) {
        for (double dl : {0.5, 3.0, 6.0}) {
            double Ee, Ne, ge, ke, Ew, Nw, gw, kw;
            GGAUSS(e.a, e.b, deg(dl), deg(43.0), Ee, Ne, ge, ke);
            GGAUSS(e.a, e.b, deg(-dl), deg(43.0), Ew, Nw, gw, kw);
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
            double E, N, gamma, k, dl2, phi2;
            GGAUSS(e.a, e.b, deg(dl), deg(lat), E, N, gamma, k);
            GAUSSG(e.a, e.b, E, N, dl2, phi2);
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
    double max_dl;    // deg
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
                    double E, N, gamma, k, x, y, g, kk;
                    GGAUSS(e.a, e.b, deg(dl), deg(lat), E, N, gamma, k);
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
        double E, N, gamma, k, x, y, g, kk;
        GGAUSS(e.a, e.b, deg(3.0), deg(42.0), E, N, gamma, k);
        tm.Forward(0.0, 42.0, 3.0, x, y, g, kk);
        EXPECT_GT(std::fabs(N - y), 0.005) << name;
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
        double E, N, gamma, k;
        GGAUSS(HAYFORD.a, HAYFORD.b, RADIAN(c.lon) - RADIAN(-32708.4), RADIAN(c.lat), E, N, gamma, k);
        char buf[64];
        std::snprintf(buf, sizeof buf, "E=%10.2f N=%10.2f", E + 1500000.0, N);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(R2G(gamma), c.gamma);
        EXPECT_NEAR(k, c.tau, 0.000005);
        double dl, phi;
        GAUSSG(HAYFORD.a, HAYFORD.b, E, N, dl, phi);
        // Both lie over 3 deg from the central meridian: back to a few millimetres.
        EXPECT_NEAR(dl + RADIAN(-32708.4), RADIAN(c.lon), 1e-9);
        EXPECT_NEAR(phi, RADIAN(c.lat), 1e-9);
    }
}

}  // namespace
}  // namespace griv

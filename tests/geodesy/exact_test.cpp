// The exact profile's primitives against GeographicLib as the independent
// oracle: transverse Mercator against TransverseMercatorExact, Cassini-Soldner
// against the geodesic CassiniSoldner, geocentric against Geocentric, and the
// datum shift's solved inverse. Tables of rings and bands over and beyond
// Italy; each bound is the measured figure with a little room, far below what
// a wrong series term or a missed iteration would give.
#include <gtest/gtest.h>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <cmath>
#include <random>

#include "geodesy/Conversioni.hpp"
#include "geodesy/cassini_soldner.hpp"
#include "geodesy/geocentric.hpp"
#include "geodesy/geodesy_cases.hpp"
#include "geodesy/helmert.hpp"
#include "geodesy/transverse_mercator.hpp"

namespace griv {
namespace {

const double DEG = PI / 180.0;

struct Exact {
    const char* name;
    double a, rf;
};
const Exact EXACT_ELLIPSOIDS[] = {{"Hayford", HAYFORD.a, HAYFORD.rf},
                                  {"Bessel", BESSEL.a, BESSEL.rf},
                                  {"WGS84", WGS84_ELL.a, WGS84_ELL.rf},
                                  {"GRS80", GRS80.a, GRS80.rf}};

// Measured (every ellipsoid, 35-48 N): x, y 6.5 nm; convergence 1e-14 deg;
// scale 1.4e-15; the inverse 6e-14 deg. Bands by distance from the central
// meridian, to the 6 degrees of a double-width zone.
TEST(TransverseMercator, WithinNanometresOfTheExactProjection) {
    const double bands[] = {1.0, 3.0, 4.5, 6.0};  // degrees from the central meridian
    for (const Exact& e : EXACT_ELLIPSOIDS)
        for (double k0 : {0.9996, 0.9985, 1.0}) {
            const GeographicLib::TransverseMercatorExact oracle(e.a, 1.0 / e.rf, k0);
            const TransverseMercator tm(e.a, 1.0 / e.rf, k0);
            std::mt19937_64 gen(7);
            std::uniform_real_distribution<double> lat(35.0, 48.0), u(-1.0, 1.0);
            for (double band : bands) {
                double xy = 0, gam = 0, scale = 0, back = 0, back_gam = 0, back_k = 0;
                for (int i = 0; i < 2000; ++i) {
                    const double phi = lat(gen), dl = band * u(gen);
                    double x0, y0, g0, s0, x, y, g, s;
                    oracle.Forward(0.0, phi, dl, x0, y0, g0, s0);
                    tm.forward(dl * DEG, phi * DEG, x, y, g, s);
                    xy = std::fmax(xy, std::hypot(x - x0, y - y0));
                    gam = std::fmax(gam, std::fabs(g / DEG - g0));
                    scale = std::fmax(scale, std::fabs(s - s0));
                    double dl1, phi1;
                    tm.reverse(x0, y0, dl1, phi1, g, s);
                    back = std::fmax(back, std::hypot(phi1 / DEG - phi,
                                                      (dl1 / DEG - dl) * std::cos(phi * DEG)));
                    back_gam = std::fmax(back_gam, std::fabs(g / DEG - g0));
                    back_k = std::fmax(back_k, std::fabs(s - s0));
                }
                EXPECT_LT(xy, 1e-8) << e.name << " k0 " << k0 << " to " << band << " deg";
                EXPECT_LT(gam, 1e-13) << e.name << " to " << band << " deg";
                EXPECT_LT(scale, 1e-14) << e.name << " to " << band << " deg";
                EXPECT_LT(back, 1e-12) << e.name << " to " << band << " deg";  // ~0.1 um
                EXPECT_LT(back_gam, 1e-13) << e.name << " to " << band << " deg";
                EXPECT_LT(back_k, 1e-14) << e.name << " to " << band << " deg";
            }
        }
}

// About every kind of origin latitude of the cadastre (Siena, Monte Mario,
// Valle Palombo) on Bessel, rings out to 1000 km: both directions within
// 10 nm of the geodesic definition (measured 5 nm), so also to 200 km.
TEST(CassiniSoldner, WithinNanometresOfTheGeodesicDefinition) {
    const double a = BESSEL.a, f = 1.0 / BESSEL.rf;
    const GeographicLib::Geodesic geod(a, f);
    const struct {
        const char* name;
        double lat0, lon0;  // degrees
    } origins[] = {{"Siena", 43.3175, 11.3331}, {"Monte Mario", 41.9235, 12.4523},
                   {"Valle Palombo", 41.65, 14.2}};
    const double rings[] = {50e3, 200e3, 550e3, 1000e3};
    for (const auto& o : origins) {
        const GeographicLib::CassiniSoldner oracle(o.lat0, o.lon0, geod);
        const CassiniSoldner cs(a, f, o.lon0 * DEG, o.lat0 * DEG);
        double r_lo = 0;
        for (double r_hi : rings) {
            double fwd = 0, rev = 0;
            for (int i = 0; i < 72; ++i)
                for (int j = 1; j <= 6; ++j) {
                    const double r = r_lo + (r_hi - r_lo) * j / 6.0, az = (i * 5.0 + 1.0) * DEG;
                    double lat, lon, x, y;
                    oracle.Reverse(r * std::sin(az), r * std::cos(az), lat, lon);
                    oracle.Forward(lat, lon, x, y);
                    double X, Y;
                    cs.forward(lon * DEG, lat * DEG, X, Y);
                    fwd = std::fmax(fwd, std::hypot(X - x, Y - y));
                    double lam, phi, s12;
                    cs.reverse(x, y, lam, phi);
                    geod.Inverse(lat, lon, phi / DEG, lam / DEG, s12);
                    rev = std::fmax(rev, s12);
                }
            EXPECT_LT(fwd, 1e-8) << o.name << " to " << r_hi / 1e3 << " km";
            EXPECT_LT(rev, 1e-8) << o.name << " to " << r_hi / 1e3 << " km";
            r_lo = r_hi;
        }
        // The origin itself, and the central meridian, exactly.
        double X, Y;
        cs.forward(o.lon0 * DEG, o.lat0 * DEG, X, Y);
        EXPECT_EQ(X, 0.0) << o.name;
        EXPECT_NEAR(Y, 0.0, 1e-9) << o.name;
    }
}

// Heights from the deepest mine to low orbit, latitudes over Europe:
// measured 2 nm forward, 5 nm in height and 3e-14 deg back.
TEST(Geocentric, ExactBothWays) {
    for (const Exact& e : EXACT_ELLIPSOIDS) {
        const GeographicLib::Geocentric oracle(e.a, 1.0 / e.rf);
        const Geocentric g(e.a, 1.0 / e.rf);
        std::mt19937_64 gen(3);
        std::uniform_real_distribution<double> lat(25.0, 72.0), lon(-20.0, 40.0), h(-4e3, 500e3);
        double fwd = 0, back_h = 0, back = 0;
        for (int i = 0; i < 5000; ++i) {
            const double la = lat(gen), lo = lon(gen), hh = h(gen);
            double X0, Y0, Z0, X, Y, Z;
            oracle.Forward(la, lo, hh, X0, Y0, Z0);
            g.forward(lo * DEG, la * DEG, hh, X, Y, Z);
            fwd = std::fmax(fwd, std::hypot(X - X0, std::hypot(Y - Y0, Z - Z0)));
            double lam, phi, h1;
            g.reverse(X0, Y0, Z0, lam, phi, h1);
            back_h = std::fmax(back_h, std::fabs(h1 - hh));
            back = std::fmax(back, std::hypot(phi / DEG - la, lam / DEG - lo));
        }
        EXPECT_LT(fwd, 1e-8) << e.name;
        EXPECT_LT(back_h, 1e-8) << e.name;
        EXPECT_LT(back, 1e-13) << e.name;
        // The polar axis.
        double lam, phi, h1;
        g.reverse(0.0, 0.0, -7e6, lam, phi, h1);
        EXPECT_EQ(phi, -PI / 2.0);
        EXPECT_NEAR(h1, 7e6 - e.a * (1.0 - 1.0 / e.rf), 1e-6);
    }
}

// The solved inverse undoes the forward set to rounding (a sign-flipped set,
// the classic pairs' way, leaves centimetres), for every shift of the hub.
TEST(Helmert, ReverseUndoesForward) {
    for (Shift s : {RM4_ED5_GW, RM4_BES_GE, RM4_BES_RS, RM4_BES_CA, RM4_W84_GW}) {
        const Helmert t(SHIFT_PARAMS(s));
        const double X = 4.6e6, Y = 1.0e6, Z = 4.3e6;
        double X2, Y2, Z2, X1, Y1, Z1;
        t.forward(X, Y, Z, X2, Y2, Z2);
        EXPECT_GT(std::hypot(X2 - X, std::hypot(Y2 - Y, Z2 - Z)), 50.0) << s;
        t.reverse(X2, Y2, Z2, X1, Y1, Z1);
        EXPECT_LT(std::hypot(X1 - X, std::hypot(Y1 - Y, Z1 - Z)), 2e-9) << s;
        // The forward is the classic formula's, to rounding.
        const auto [Xc, Yc, Zc] = CONVERTI(s, {X, Y, Z});
        EXPECT_LT(std::hypot(X2 - Xc, std::hypot(Y2 - Yc, Z2 - Zc)), 2e-9) << s;
    }
}

// The meridian arc and its inverse: against the geodesic along a meridian.
TEST(MeridianArc, AgreesWithTheGeodesicAndInverts) {
    for (const Exact& e : EXACT_ELLIPSOIDS) {
        const GeographicLib::Geodesic geod(e.a, 1.0 / e.rf);
        const MeridianArc arc(e.a, 1.0 / e.rf);
        for (double lat = 0.0; lat <= 80.0; lat += 2.5) {
            double s12;
            geod.Inverse(0.0, 0.0, lat, 0.0, s12);
            EXPECT_NEAR(arc.length(lat * DEG), s12, 1e-8) << e.name << " " << lat;
            EXPECT_NEAR(arc.latitude(s12), lat * DEG, 1e-15) << e.name << " " << lat;
        }
    }
}

}  // namespace
}  // namespace griv

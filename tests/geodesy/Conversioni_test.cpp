// The ten datum shifts: each against PROJ's Helmert step, the stated
// behaviours, and the first point of the letter-A example run carried from
// Roma 1940 to the other datums.
#include "geodesy/Conversioni.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy_cases.hpp"
#include "test_files.hpp"

namespace griv {
namespace {

const Shift ALL[] = {RM4_ED5_GW, ED5_GW_RM4, RM4_BES_GE, BES_GE_RM4, RM4_BES_RS,
                     BES_RS_RM4, RM4_BES_CA, BES_CA_RM4, RM4_W84_GW, W84_GW_RM4};

TEST(Conversioni, OriginGoesToTheTranslation) {
    for (Shift s : ALL) {
        const auto [X, Y, Z] = CONVERTI(s, {0.0, 0.0, 0.0});
        const ShiftParams& p = SHIFT_PARAMS(s);
        EXPECT_EQ(X, p.TX) << s;
        EXPECT_EQ(Y, p.TY) << s;
        EXPECT_EQ(Z, p.TZ) << s;
    }
}

std::string run(const std::string& cmd) { return griv_test::command_output(cmd); }

// Each shift applied to points of Italy (and to a point on each axis) against
// PROJ's seven-parameter Helmert step, run through `cct`, in the coordinate
// frame convention with the small-angle rotation (PROJ's default), given the
// published parameter sets in PROJ's units: translations in metres, rotations
// in arc seconds, scale as parts per million off one. PROJ forms the products
// in its own order; the two agree to 10 micrometres. A point then goes back
// through the opposite set: see RoundTripResiduals for what that leaves.
TEST(Conversioni, EachShiftAgainstProjHelmert) {
    const struct {
        Shift s;
        double TX, TY, TZ, K, rx, ry, rz;  // m, multiplier, rad
    } sets[] = {
        {RM4_ED5_GW, 96.2308575761, 1.65675019208, 92.6012147299, 0.999978942436, 3.31461173855e-06,
         2.825204498e-05, 3.32837168886e-06},
        {ED5_GW_RM4, -96.2376376243, -1.65543633414, -92.6025459886, 1.00002105768,
         -3.31503268327e-06, -2.82532212628e-05, -3.32866124989e-06},
        {RM4_BES_GE, -775.065637167, 20.9183923298, -514.726118156, 1.00000008174,
         1.23494785736e-05, -1.94169550695e-06, 1.54027753094e-05},
        {BES_GE_RM4, 775.066171309, -20.913239241, 514.729478532, 0.999999917873,
         -1.23494574966e-05, 1.94163977253e-06, -1.54027955632e-05},
        {RM4_BES_RS, -746.038990215, -6.87410798081, -462.163823157, 0.999991124617,
         1.14481771699e-05, -4.14403600592e-06, 8.76751554289e-06},
        {BES_RS_RM4, 746.044677559, 6.87462729855, 462.171802283, 1.00000887525, -1.14483360439e-05,
         4.14412011712e-06, -8.76771846608e-06},
        {RM4_BES_CA, -779.809465808, -23.8572466007, -481.247385249, 0.999997122439,
         3.94107066814e-06, -6.39730297274e-06, -5.65708549796e-07},
        {BES_CA_RM4, 779.808651604, 23.8547217054, 481.253928908, 1.00000287751, -3.94108299038e-06,
         6.39732398677e-06, 5.65688116725e-07},
        {RM4_W84_GW, 150.013008927, -249.330532099, -204.627324956, 0.999979131312,
         2.13992439985e-05, 6.51918197493e-05, -3.34896888814e-05},
        {W84_GW_RM4, -150.023694991, 249.332362657, 204.627028213, 1.00002086881,
         -2.14006363654e-05, -6.51951334916e-05, 3.34903996353e-05},
    };
    if (run("cct --version 2>&1").find("cct") == std::string::npos)
        GTEST_SKIP() << "PROJ (cct) not available";
    // Points of Italy (Monte Mario longitudes, Hayford) and the three axes.
    std::vector<std::array<double, 3>> points;
    for (double lat : {36.5, 42.0, 47.0})
        for (double dl : {-6.0, 0.0, 6.0}) {
            const auto [X, Y, Z] = GEOG2XYZGC(HAYFORD.axes(), {deg(dl), deg(lat), 500.0});
            points.push_back(
                {std::round(X * 1e6) / 1e6, std::round(Y * 1e6) / 1e6, std::round(Z * 1e6) / 1e6});
        }
    points.push_back({6.4e6, 0.0, 0.0});
    points.push_back({0.0, 6.4e6, 0.0});
    points.push_back({0.0, 0.0, 6.4e6});
    const double ARCSEC = 180.0 * 3600.0 / PI;
    for (const auto& p : sets) {
        char cmd[512];
        std::snprintf(
            cmd, sizeof cmd,
            "cct -d 6 +proj=helmert +convention=coordinate_frame +x=%.12g +y=%.12g +z=%.12g "
            "+rx=%.15g +ry=%.15g +rz=%.15g +s=%.15g",
            p.TX, p.TY, p.TZ, p.rx * ARCSEC, p.ry * ARCSEC, p.rz * ARCSEC, (p.K - 1.0) * 1e6);
        std::string input;
        for (const auto& q : points) {
            char line[128];
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", q[0], q[1], q[2]);
            input += line;
        }
        const std::string in_file = "/tmp/griv_helmert_" + std::to_string(::getpid()) + ".txt";
        std::FILE* f = std::fopen(in_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(input.c_str(), f);
        std::fclose(f);
        std::istringstream out(run(std::string(cmd) + " < " + in_file));
        std::remove(in_file.c_str());
        for (const auto& q : points) {
            double X, Y, Z;
            std::string t;  // the time column, "inf"
            ASSERT_TRUE(out >> X >> Y >> Z >> t) << p.s << ": cct output ended early";
            const auto [X2, Y2, Z2] = CONVERTI(p.s, {q[0], q[1], q[2]});
            EXPECT_NEAR(X2, X, 1e-5) << p.s;
            EXPECT_NEAR(Y2, Y, 1e-5) << p.s;
            EXPECT_NEAR(Z2, Z, 1e-5) << p.s;
        }
    }
}

// lambda = 0, phi = 42 deg, h = 0 on Hayford (Roma 1940).
struct MeridianCase {
    Shift s;
    double y_lo, y_hi;  // m, the Y the point picks up
};

TEST(Conversioni, MonteMarioMeridianPointLeavesItsPlane) {
    const auto [X, Y, Z] = GEOG2XYZGC(HAYFORD.axes(), {0.0, deg(42.0), 0.0});
    ASSERT_EQ(Y, 0.0);
    const MeridianCase cases[] = {
        {RM4_ED5_GW, -0.10, -0.03},  // a few centimetres (-7.1 cm)
        {RM4_W84_GW, 0.2, 0.9},      // some decimetres (50 cm)
    };
    for (const auto& c : cases) {
        const auto [X2, Y2, Z2] = CONVERTI(c.s, {X, Y, Z});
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
        {RM4_BES_RS, BES_RS_RM4, 0.0, 0.001},   {RM4_BES_CA, BES_CA_RM4, 0.0, 0.001},
    };
    const auto [X, Y, Z] = GEOG2XYZGC(HAYFORD.axes(), {0.0, deg(42.0), 0.0});
    for (const auto& c : cases) {
        const auto [X2, Y2, Z2] = CONVERTI(c.fwd, {X, Y, Z});
        const auto [X3, Y3, Z3] = CONVERTI(c.back, {X2, Y2, Z2});
        double d = std::sqrt((X3 - X) * (X3 - X) + (Y3 - Y) * (Y3 - Y) + (Z3 - Z) * (Z3 - Z));
        EXPECT_GE(d, c.lo) << c.fwd;
        EXPECT_LT(d, c.hi) << c.fwd;
    }
}

// Point P.1 of the letter-A example: typed on Roma 1940, shown on the other
// datums with the MM_OFFSET of each (texts and heights as in its report).
TEST(Conversioni, ExampleRunPointThroughTheHub) {
    const double lam = RADIAN(2458.597), phi = RADIAN(420825.601), h = 1534.783;
    const Cartesian p = GEOG2XYZGC(HAYFORD.axes(), {lam, phi, h});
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
        const auto [lam2, phi2, h2] = XYZGC2GEOG(c.e.axes(), CONVERTI(c.s, p));
        EXPECT_EQ(angle_text(lam2 + RADIAN(c.mm_offset)), c.lon) << c.s;
        EXPECT_EQ(angle_text(phi2), c.lat) << c.s;
        EXPECT_NEAR(h2, c.q, 0.0005) << c.s;
    }
}

}  // namespace
}  // namespace griv

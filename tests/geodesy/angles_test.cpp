// Angle units and the sexagesimal notation: the worked examples, the 59.999
// carry, and the seconds field of the angle text against printf("%6.3f").
#include "geodesy/angles.hpp"
#include "geodesy_cases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace griv {
namespace {

// PI may be folded at compile time; it must equal the run-time 4*atan(1).
TEST(Angles, PiIsFourArctanOne) {
    volatile double one = 1.0;
    EXPECT_EQ(PI, 4.0 * std::atan(one));
    EXPECT_EQ(PI, 3.141592653589793);
}

struct RadianCase {
    const char* why;
    double v;
    double degrees;  // expected, as D + M/60 + S/3600
};

TEST(Angles, RadianOfSexagesimalNumbers) {
    const RadianCase cases[] = {
        {"440000. is exactly 44 degrees", 440000.0, 44.0},
        {"negative angle", -30406.155, -(3.0 + 4.0 / 60.0 + 6.155 / 3600.0)},
        {"seconds field 00.5 adds half a second", 421500.5, 42.0 + 15.0 / 60.0 + 0.5 / 3600.0},
        {"minutes 65 are not validated", 426500.0, 43.0 + 5.0 / 60.0},
        {"seconds 75 are not validated", 420075.0, 42.0 + 1.0 / 60.0 + 15.0 / 3600.0},
        {"three-digit degrees", 1234530.0, 123.0 + 45.0 / 60.0 + 30.0 / 3600.0},
        {"catalogue constant", 122710.933, 12.0 + 27.0 / 60.0 + 10.933 / 3600.0},
        {"seconds only", 6.155, 6.155 / 3600.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(RADIAN(c.v), deg(c.degrees), 1e-15) << c.why;
    }
    // Whole degrees must come out bit-exact: 44*pi/180 in the stated order.
    EXPECT_EQ(RADIAN(440000.0), 44.0 * PI / 180.0);
}

TEST(Angles, RadianOfZeroAndNegativeZeroIsPositiveZero) {
    for (double v : {0.0, -0.0}) {
        EXPECT_EQ(RADIAN(v), 0.0);
        EXPECT_FALSE(std::signbit(RADIAN(v)));
    }
}

// The fields of the packed number come out exactly as std::fmod splits them
// (the results the golden files were made with), also just below a multiple
// of 100 or 10000, for huge values and for values that are not numbers.
TEST(Angles, RadianSplitsFieldsExactlyAsFmod) {
    auto with_fmod = [](double v) {
        const double a = std::fabs(v);
        const double D = std::trunc(a / 10000.0);
        const double M = std::trunc(std::fmod(a, 10000.0) / 100.0);
        const double S = std::fmod(a, 100.0);
        const double r = ((D + M / 60.0) + S / 3600.0) * PI / 180.0;
        return v < 0 ? -r : r;
    };
    std::vector<double> values = {9999.999999999998,
                                  10000.0,
                                  199.99999999999997,
                                  100.0,
                                  0x1p52 - 0.5,
                                  0x1p52,
                                  1e300,
                                  HUGE_VAL,
                                  1e-310,
                                  0.0};
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const double whole = std::floor(unit(gen) * std::pow(10.0, 1 + i % 13));
        double v = whole + std::floor(unit(gen) * 1000.0) / 1000.0;
        if (i % 3 == 0) v = std::nextafter(std::ceil(v / 100.0) * 100.0, 0.0);
        values.push_back(i % 2 ? -v : v);
    }
    for (double v : values) {
        const double got = RADIAN(v), want = with_fmod(v);
        ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << std::hexfloat << v;
        ASSERT_EQ(std::signbit(got), std::signbit(want)) << std::hexfloat << v;
    }
    EXPECT_TRUE(std::isnan(RADIAN(std::nan(""))));
}

// SESSANG(RADIAN(v)) == v up to the last digits, for seconds below 59.999.
TEST(Angles, SessangRoundTripsSexagesimalNumbers) {
    const double cases[] = {122710.933, -30406.155, 431903.126, 33151.131, -11538.54,
                            0.0,        595959.998, -5.5,       1005959.5, 450000.0};
    for (double v : cases) {
        EXPECT_NEAR(SESSANG(RADIAN(v)), v, 1e-6) << v;
    }
}

struct CarryCase {
    const char* why;
    double degrees;    // the angle, decimal degrees
    double sessang;    // expected sexagesimal number
    const char* text;  // expected R2G
};

TEST(Angles, SecondsCarryAt59_999) {
    const CarryCase cases[] = {
        {"below 59.999 no carry, minutes 59 stay", 45.0 + 59.0 / 60.0 + 59.9983 / 3600.0,
         455959.9983, " 45^59'59.998\""},
        {"just below 59.999 rounds up in the text only", 45.0 + 59.0 / 60.0 + 59.99899 / 3600.0,
         455959.99899, " 45^59'59.999\""},
        {"59.999 and up carries into minutes and degrees", 45.0 + 59.0 / 60.0 + 59.9995 / 3600.0,
         460000.0, " 46^00'00.000\""},
        {"a hair short of 46 degrees", std::nextafter(46.0, 0.0), 460000.0, " 46^00'00.000\""},
        {"carry into minutes only", 10.0 + 30.0 / 60.0 + 59.9993 / 3600.0, 103100.0,
         " 10^31'00.000\""},
        {"negative with carry", -(3.0 + 4.0 / 60.0 + 59.9999 / 3600.0), -30500.0,
         "-03^05'00.000\""},
    };
    for (const auto& c : cases) {
        double x = deg(c.degrees);
        EXPECT_NEAR(SESSANG(x), c.sessang, 2e-7) << c.why;
        EXPECT_EQ(angle_text(x), c.text) << c.why;
    }
}

struct TextCase {
    const char* why;
    double x;  // radians
    const char* text;
};

TEST(Angles, R2GTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    const TextCase cases[] = {
        {"positive", RADIAN(122710.933), " 12^27'10.933\""},
        {"negative, leading zeros", RADIAN(-30406.155), "-03^04'06.155\""},
        {"zero", 0.0, " 00^00'00.000\""},
        {"negative zero counts as non-negative", -0.0, " 00^00'00.000\""},
        {"seconds below 10 get a leading zero", RADIAN(420001.5), " 42^00'01.500\""},
        {"99 degrees still fits", RADIAN(995959.0), " 99^59'59.000\""},
        {"100 degrees overflows the degree field", RADIAN(1000000.0), " **^00'00.000\""},
        {"negative three-digit degrees", RADIAN(-1234530.0), "-**^45'30.000\""},
        {"NaN", std::nan(""), " **^**'******\""},
        {"+inf", inf, " **^**'******\""},
        {"-inf", -inf, "-**^**'******\""},
    };
    for (const auto& c : cases) {
        std::string t = angle_text(c.x);
        EXPECT_EQ(t.size(), 14u) << c.why;
        EXPECT_EQ(t, c.text) << c.why;
    }
}

// The seconds field rounds exactly as printf("%6.3f") would: the text against
// snprintf of split_angle's fields. And the text says the angle: its value,
// read back, against the angle in seconds computed apart in long double,
// within half a thousandth of a second (a whole one where the 59.999 carry
// shows 00.000). Over random angles and angles whose seconds sit at
// three-decimal ties.
TEST(Angles, AngleTextSecondsRoundLikePrintf) {
    auto printf_text = [](double x) {
        const Sexagesimal g = split_angle(x);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%c%2d^%2d'%6.3f\"", SG(x), static_cast<int>(g.D),
                      static_cast<int>(g.M), g.S);
        std::string t(buf);
        for (std::size_t i = 1; i < t.size(); ++i)
            if (t[i] == ' ') t[i] = '0';
        return t;
    };
    // How far the text's value lies from the angle, in seconds, and the most
    // it may.
    auto check_value = [](double x, const std::string& t) {
        ASSERT_EQ(t.size(), 14u) << x;
        ASSERT_EQ(t[0], x < 0 ? '-' : ' ') << x;
        ASSERT_EQ(t.substr(3, 1) + t.substr(6, 1) + t.substr(9, 1) + t.substr(13, 1), "^'.\"") << x;
        const long double text_seconds = std::stoi(t.substr(1, 2)) * 3600.0L +
                                         std::stoi(t.substr(4, 2)) * 60.0L +
                                         std::stold(t.substr(7, 6));
        const long double seconds = std::fabs(static_cast<long double>(x)) * 180.0L * 3600.0L /
                                    static_cast<long double>(PI);
        const long double most = (t.substr(7, 6) == "00.000" ? 0.001L : 0.0005L) + 1e-8L;
        ASSERT_LE(std::fabs(text_seconds - seconds), most) << t << " for " << x;
    };
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> any(-1.7, 1.7);
    for (int i = 0; i < 200000; ++i) {
        double x = any(rng);
        const std::string t = angle_text(x);
        ASSERT_EQ(t, printf_text(x)) << x;
        ASSERT_NO_FATAL_FAILURE(check_value(x, t));
    }
    for (int k = 0; k < 120000; ++k) {
        double x = deg(42.0 + (k + 0.5) * 0.001 / 3600.0);
        ASSERT_EQ(angle_text(x), printf_text(x)) << x;
        ASSERT_EQ(angle_text(-x), printf_text(-x)) << x;
        ASSERT_NO_FATAL_FAILURE(check_value(x, angle_text(x)));
        ASSERT_NO_FATAL_FAILURE(check_value(-x, angle_text(-x)));
    }
}

TEST(Angles, DsangIsSignedUnroundedDegrees) {
    double x = RADIAN(-30406.155);
    EXPECT_EQ(DSANG(x), -(std::fabs(x) * 180.0 / PI));
    EXPECT_NEAR(DSANG(x), -(3.0 + 4.0 / 60.0 + 6.155 / 3600.0), 1e-13);
    EXPECT_EQ(DSANG(0.0), 0.0);
    EXPECT_NEAR(DSANG(RADIAN(440000.0)), 44.0, 1e-14);  // unrounded: not exactly 44
}

TEST(Angles, SignFunctions) {
    const struct {
        double x;
        double seg;
        char sg;
    } cases[] = {{-1.0, -1.0, '-'},
                 {-1e-300, -1.0, '-'},
                 {-0.0, 1.0, ' '},
                 {0.0, 1.0, ' '},
                 {2.5, 1.0, ' '}};
    for (const auto& c : cases) {
        EXPECT_EQ(SEG(c.x), c.seg) << c.x;
        EXPECT_EQ(SG(c.x), c.sg) << c.x;
    }
}

// trunc(|x*180/pi| + 1e-8): the guard lifts angles less than 1e-8 degree short
// of a whole degree, and no more.
TEST(Angles, IGWholeDegreesWithGuard) {
    const struct {
        const char* why;
        double x;
        int expected;
    } cases[] = {
        {"9 degrees", RADIAN(90000.0), 9},
        {"a hair below 9 degrees", RADIAN(90000.0) * (1.0 - 1e-15), 9},
        {"5e-9 degree below 9", deg(9.0 - 5e-9), 9},
        {"3e-8 degree below 9 is beyond the guard", deg(9.0 - 3e-8), 8},
        {"negative angle uses the magnitude", RADIAN(-90000.0), 9},
        {"44.5 degrees", deg(44.5), 44},
        {"zero", 0.0, 0},
        {"three-digit degrees", deg(183.2), 183},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IG(c.x), c.expected) << c.why;
    }
}

}  // namespace
// The in-place text is the 14 characters of R2G, its neighbours untouched:
// carries at 59.9995 seconds, negative zero, non-finite angles.
TEST(Angles, InPlaceTextMatchesR2G) {
    const double sec = PI / 180.0 / 3600.0;
    const double angles[] = {0.0,
                             -0.0,
                             59.9995 * sec,
                             59.99949 * sec,
                             -59.9995 * sec,
                             (12 * 3600 + 59 * 60 + 59.9995) * sec,
                             (99 * 3600 + 59 * 60 + 59.9996) * sec,
                             9.9995 * sec,
                             1e-12,
                             -1e-12,
                             PI,
                             -PI / 2.0,
                             1e6,
                             std::nan(""),
                             HUGE_VAL,
                             -HUGE_VAL};
    for (double x : angles) {
        char buf[30];
        std::memset(buf, '#', sizeof buf);
        char* end = PUT_R2G(buf + 8, x);
        ASSERT_EQ(end, buf + 8 + R2G_WIDTH);
        EXPECT_EQ(std::string(buf, 8), "########") << x;
        EXPECT_EQ(std::string(buf + 8 + R2G_WIDTH, 8), "########") << x;
        EXPECT_EQ(std::string(buf + 8, R2G_WIDTH), angle_text(x)) << x;
        // The text of an angle already split is the same.
        std::memset(buf, '#', sizeof buf);
        ASSERT_EQ(PUT_R2G(buf + 8, x, split_angle(x)), buf + 8 + R2G_WIDTH);
        EXPECT_EQ(std::string(buf + 8, R2G_WIDTH), angle_text(x)) << x;
        EXPECT_EQ(std::string(buf + 8 + R2G_WIDTH, 8), "########") << x;
    }
}

}  // namespace griv

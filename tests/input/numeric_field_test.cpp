// The 16-character numeric answer field: how typed text reads, and its F16.5
// echo. Expected values are the nearest doubles to the decimal values the
// field rules give (written as decimal literals, which the compiler rounds
// correctly), so equality is exact.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/numeric_field.hpp"

namespace griv {
namespace {

using namespace std::string_literals;

// Tables of typed text and expected numbers drive the field's two functions, PARSE_NUMBER and
// ECHO_NUMBER. Readable rows must parse to the exact double, unreadable ones must be refused, and
// the echo table fixes the text written for a value. The last test joins the two directions: it
// echoes the finite values of the readable and echo tables, parses each echo and echoes it again.
// A row added to either table is therefore tested there as well.
struct Readable {
    std::string typed;
    double value;
    const char* why;
};

// Without a point or comma the last five digits are decimals, and an exponent applies after that:
// 440000 is 4.4, 15E2 is 0.00015 times 100, or 0.015, and 1E313 is 1e-5 times 1e313, or 1e308,
// still finite. With a point or comma the digits count as typed. Blanks and tabs are dropped
// wherever they stand.
const Readable READABLE[] = {
    {"", 0.0, "empty answer"},
    {"                ", 0.0, "all blanks"},
    {"\t\t", 0.0, "tabs count as blanks"},
    {"440000.", 440000.0, "help text form"},
    {"-30406.155", -30406.155, "negative with decimals"},
    {"+12.5", 12.5, "explicit plus"},
    {".5", 0.5, "no integer digits"},
    {"-.5", -0.5, "sign and point then digits"},
    {"5.", 5.0, "no fraction digits"},
    {"0.1", 0.1, "correctly rounded, not 1 * 0.1"},
    {"423015.5", 423015.5, "fixture latitude"},
    {"440000", 4.4, "five implied decimals"},
    {"-12", -0.00012, "implied decimals with sign"},
    {"1", 0.00001, "one implied unit"},
    {"0000000000000001", 0.00001, "leading zeros"},
    {"15E2", 0.015, "exponent after the implied decimals"},
    {"15e-2", 0.0000015, "negative exponent, lower case"},
    {"2D3", 0.02, "D exponent"},
    {"2.d3", 2000.0, "d exponent after a point"},
    {"1.5E+2", 150.0, "signed exponent"},
    {"1.5E2", 150.0, "exponent after the point"},
    {" 4 4 0 0 0 0 . ", 440000.0, "blanks anywhere"},
    {"- 1 2 . 5", -12.5, "blank after the sign"},
    {"1\t2.", 12.0, "tab between digits"},
    {"1 . 5 E 2", 150.0, "blanks around the exponent"},
    {"45,5", 45.5, "decimal comma"},
    {"-0,25", -0.25, "decimal comma with sign"},
    {"1,5E2", 150.0, "decimal comma and exponent"},
    {"45,", 45.0, "trailing decimal comma"},
    {"9999999999.99999", 9999999999.99999, "widest echo value"},
    {"1.E308", 1e308, "large but finite"},
    {"1E313", 1e308, "implied decimals bring it back in range"},
    {"1.7976931348E308", 1.7976931348e308, "just below the largest double"},
    {"1.E-310", 1e-310, "subnormal kept"},
    {"3.E-324", 4.9406564584124654e-324, "rounds up to the smallest subnormal"},
    {"2.E-324", 0.0, "below half the smallest subnormal: zero"},
    {"1.E-400", 0.0, "far below: zero"},
    {"1E-99999999999", 0.0, "huge negative exponent"},
    {"0E999999999999", 0.0, "zero digits with a huge exponent"},
    {"0.", 0.0, "zero with point"},
};

TEST(ParseNumber, ReadableAnswers) {
    for (const Readable& c : READABLE) {
        // No row expects 42, so a call that returns true without setting v is caught.
        double v = 42;
        ASSERT_TRUE(PARSE_NUMBER(c.typed, v)) << c.why << ": \"" << c.typed << "\"";
        EXPECT_EQ(v, c.value) << c.why << ": \"" << c.typed << "\"";
    }
}

// The readable table cannot show a lost sign, because -0.0 == 0.0 holds; signbit tells them apart.
// The sign must survive typed zeros and also -1.E-400, which underflows to zero.
TEST(ParseNumber, NegativeZeroKeepsItsSign) {
    for (const char* typed : {"-0.", "-0", "-1.E-400", "- 0 , 0"}) {
        double v = 42;
        ASSERT_TRUE(PARSE_NUMBER(typed, v)) << typed;
        EXPECT_EQ(v, 0.0) << typed;
        EXPECT_TRUE(std::signbit(v)) << typed;
    }
}

struct Unreadable {
    std::string typed;
    const char* why;
};

// 1.E309 has a point and so no implied decimals to bring it back in range, as 1E313 has. The NUL
// rows need the s suffix: a plain literal would end at the NUL, and the first would arrive as an
// empty answer, which reads as 0. In the second the octal escape takes three digits, so the 2 is a
// character of its own.
const Unreadable UNREADABLE[] = {
    {"abc", "letters"},
    {"1.2.3", "second decimal point"},
    {"4,5,6", "two commas"},
    {"4,5.", "comma and point"},
    {"4.5,", "point and comma"},
    {"+", "sign alone"},
    {"-", "minus alone"},
    {".", "point alone"},
    {"+.", "sign and point, no digit"},
    {"E5", "exponent without mantissa digits"},
    {".E5", "point and exponent, no digit"},
    {"-E5", "sign and exponent, no digit"},
    {"1E", "exponent letter without digits"},
    {"1E+", "exponent sign without digits"},
    {"1.5d-", "d exponent sign without digits"},
    {"1-2", "sign inside the number"},
    {"--1", "two signs"},
    {"+-1", "plus and minus"},
    {"1E2E3", "two exponents"},
    {"1E2.5", "point in the exponent"},
    {"1E2,5", "comma in the exponent"},
    {"0x10", "hexadecimal"},
    {"1e5x", "trailing letter"},
    {"inf", "infinity word"},
    {"nan", "not-a-number word"},
    {"1_000.", "digit separator"},
    {"12'30\"", "sexagesimal marks"},
    {"\0"s, "NUL byte"},
    {"1\0002"s, "NUL between digits"},
    {"\r", "carriage return inside the field"},
    {"1.\x80", "byte above ASCII"},
    {"1.E309", "beyond the largest double"},
    {"-9.E308", "beyond the largest double, negative"},
    {"1.8E308", "just beyond the largest double"},
    {"1E999999999999999", "huge exponent"},
};

TEST(ParseNumber, UnreadableAnswers) {
    for (const Unreadable& c : UNREADABLE) {
        double v = 42;
        EXPECT_FALSE(PARSE_NUMBER(c.typed, v)) << c.why << ": \"" << c.typed << "\" read as " << v;
    }
}

struct Echo {
    double value;
    const char* echo;
};

// Each text is 16 characters. Five decimals and a point leave ten places for the sign and whole
// digits, so -1e9 would need 17 and takes the exponent form, while 9999999999.99999 just fits.
// 9999999999.999996 is below 1e10 but rounds up to it, so the width has to be judged after
// rounding.
const Echo ECHOES[] = {
    {0.0, "         0.00000"},
    {440000.0, "    440000.00000"},
    {423015.5, "    423015.50000"},
    {-2345.25, "     -2345.25000"},
    {4.4, "         4.40000"},
    {-0.00012, "        -0.00012"},
    {0.125, "         0.12500"},
    {250.0, "       250.00000"},
    {9999999999.99999, "9999999999.99999"},
    {-999999999.99999, "-999999999.99999"},
    {-0.0, "        -0.00000"},
    {-2.4e-6, "        -0.00000"},
    {2.4e-6, "         0.00000"},
    // Too wide for F16.5: the exponent form with as many digits as fit.
    {9999999999.999996, "1.0000000000E+10"},
    {1e10, "1.0000000000E+10"},
    {-1e9, "-1.000000000E+09"},
    {12345678901.23456, "1.2345678901E+10"},
    {1e300, "1.000000000E+300"},
    {-1e300, "-1.00000000E+300"},
    // Rounding would pass the largest double: the digits are cut.
    {std::numeric_limits<double>::max(), "1.797693134E+308"},
    {-std::numeric_limits<double>::max(), "-1.79769313E+308"},
    {std::numeric_limits<double>::quiet_NaN(), "****************"},
    {std::numeric_limits<double>::infinity(), "****************"},
};

TEST(EchoNumber, F16_5) {
    for (const Echo& c : ECHOES) EXPECT_EQ(ECHO_NUMBER(c.value), c.echo) << c.value;
}

// A replayed log must read back what was echoed: the echo of every readable
// value reads as that value rounded to five decimals, or, in the exponent
// form, to the digits that fit; a second echo gives the same text.
TEST(EchoNumber, EchoReadsBack) {
    std::vector<double> values;
    for (const Readable& c : READABLE) values.push_back(c.value);
    for (const Echo& c : ECHOES) {
        // NaN and the infinities echo as asterisks, which are no number to read back.
        if (std::isfinite(c.value)) values.push_back(c.value);
    }
    for (double v : values) {
        const std::string echo = ECHO_NUMBER(v);
        ASSERT_EQ(echo.size(), NUMBER_FIELD);
        double back = 42;
        ASSERT_TRUE(PARSE_NUMBER(echo, back)) << echo;
        const bool exponent = echo.find('E') != std::string::npos;
        // Eight digits after the point at the least: a relative 1e-8.
        const double tolerance =
            exponent ? std::fabs(v) * 1e-8 : 0.5e-5 * (1 + 1e-9) + std::fabs(v) * 1e-15;
        // The fixed form may be off by half a unit of the fifth decimal, 0.5e-5; the small extra
        // terms allow for the rounding of the doubles themselves, which matters near 1e10.
        EXPECT_NEAR(back, v, tolerance) << echo;
        // For -2.4e-6 the echo is -0.00000, so this holds only because parsing keeps the sign of
        // zero.
        EXPECT_EQ(ECHO_NUMBER(back), echo) << "a second replay changes nothing";
    }
}

}  // namespace
}  // namespace griv

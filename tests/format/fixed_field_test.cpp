// Fw.d fields: printf rounding, the minus sign of a negative zero, the
// dropped leading zero and the asterisks of a value that does not fit.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "format/fixed_field.hpp"

namespace {

std::string F(double v, int w, int d) {
    std::string s = "<";
    griv::APPEND_F(s, v, w, d);
    return s.substr(1);
}

// What the field must hold, derived from snprintf's text.
std::string reference(double v, int w, int d) {
    if (!std::isfinite(v)) return std::string(w, '*');
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s(buf, n);
    if (static_cast<int>(s.size()) == w + 1) {
        std::size_t z = s[0] == '-' ? 1 : 0;
        if (s.compare(z, 2, "0.") == 0) s.erase(z, 1);
    }
    if (static_cast<int>(s.size()) > w) return std::string(w, '*');
    return std::string(w - s.size(), ' ') + s;
}

// The field from the writers' form, the format fixed when compiling.
template <int W, int D>
std::string compiled(double v) {
    char buf[W + 16];
    std::memset(buf, '#', sizeof buf);
    char* end = griv::put_f_compile_time<W, D>(buf, v);
    EXPECT_EQ(end, buf + W);
    EXPECT_EQ(buf[W], '#');
    return std::string(buf, W);
}

std::string compiled(double v, int w, int d) {
    switch (w * 100 + d) {
    case 1605: return compiled<16, 5>(v);
    case 1203: return compiled<12, 3>(v);
    case 1202: return compiled<12, 2>(v);
    case 1103: return compiled<11, 3>(v);
    case 1102: return compiled<11, 2>(v);
    case 1002: return compiled<10, 2>(v);
    case 803: return compiled<8, 3>(v);
    case 805: return compiled<8, 5>(v);
    case 603: return compiled<6, 3>(v);
    case 2400: return compiled<24, 0>(v);
    case 2401: return compiled<24, 1>(v);
    case 2402: return compiled<24, 2>(v);
    case 2403: return compiled<24, 3>(v);
    case 2404: return compiled<24, 4>(v);
    case 2405: return compiled<24, 5>(v);
    case 2406: return compiled<24, 6>(v);
    case 2407: return compiled<24, 7>(v);
    default: ADD_FAILURE() << "no compiled form F" << w << "." << d; return {};
    }
}

struct Case {
    double v;
    int w, d;
    const char* field;
};

TEST(AppendF, EdgeCases) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // plain values, as in the report lines
        {1534.783, 8, 3, "1534.783"},
        {95.11, 8, 3, "  95.110"},
        {0.9996, 8, 5, " 0.99960"},
        {1819722.803, 10, 2, "1819722.80"},
        {-250285.66, 11, 2, " -250285.66"},
        {750.0, 12, 3, "     750.000"},
        {0.0, 12, 3, "       0.000"},
        // negative values rounding to zero keep their sign, as printf does
        {-0.001, 8, 3, "  -0.001"},
        {-0.0004, 8, 3, "  -0.000"},
        {-0.004, 10, 2, "     -0.00"},
        {-0.0, 10, 2, "     -0.00"},
        // the zero before the point goes only when the field has no room
        {-0.5, 4, 2, "-.50"},
        {-0.5, 5, 2, "-0.50"},
        {0.5, 3, 2, ".50"},
        {0.5, 4, 2, "0.50"},
        {-0.004, 4, 2, "-.00"},
        {0.99999, 7, 5, "0.99999"},
        {0.999996, 7, 5, "1.00000"},
        {-0.999996, 7, 5, "*******"},
        {-0.123456, 7, 5, "-.12346"},
        // exactly full, one too wide, carry into a new digit
        {9999999.994, 10, 2, "9999999.99"},
        {9999999.996, 10, 2, "**********"},
        {10000000.0, 10, 2, "**********"},
        {-999999.99, 10, 2, "-999999.99"},
        {-1000000.0, 10, 2, "**********"},
        {-999999.996, 10, 2, "**********"},
        {99999.9995, 8, 3, "********"},
        {-9999.999, 8, 3, "********"},
        {-999.999, 8, 3, "-999.999"},
        {12.0, 8, 5, "12.00000"},
        {123.0, 8, 5, "********"},
        // ties are broken on the exact binary value, like printf
        {0.125, 8, 2, "    0.12"},
        {0.375, 8, 2, "    0.38"},
        {2.675, 8, 2, "    2.67"},   // 2.67499999999999982236431605997495353221893310546875
        {1.0005, 8, 3, "   1.000"},  // 1.000499999999999989341858963598497211933135986328125
        {-0.125, 8, 2, "   -0.12"},
        // not a finite number
        {inf, 10, 2, "**********"},
        {-inf, 8, 3, "********"},
        {nan, 12, 3, "************"},
        {1e300, 16, 5, "****************"},
        {-1.7976931348623157e308, 11, 3, "***********"},
        {5e-324, 8, 3, "   0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " F" << c.w << "." << c.d);
        EXPECT_EQ(F(c.v, c.w, c.d), c.field);
        EXPECT_EQ(F(c.v, c.w, c.d), reference(c.v, c.w, c.d));
    }
}

TEST(AppendF, AppendsBehindExistingText) {
    std::string s = " Q=";
    griv::APPEND_F(s, 12.5, 8, 3);
    griv::APPEND_F(s, -1e12, 4, 1);
    EXPECT_EQ(s, " Q=  12.500****");
}

// Every width the program writes, on random values spread over all magnitudes
// that reach the field's overflow boundary, and on values near that boundary.
TEST(AppendF, AgreesWithSnprintfOnRandomValues) {
    const struct {
        int w, d;
    } formats[] = {{16, 5}, {12, 3}, {12, 2}, {11, 3}, {11, 2},
                   {10, 2}, {8, 3},  {8, 5},  {6, 3},  {24, 7}};
    std::mt19937_64 gen(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << "F" << f.w << "." << f.d);
        const double limit = std::pow(10.0, f.w - f.d - 1);
        int mismatches = 0;
        for (int i = 0; i < 200000 && mismatches < 10; ++i) {
            double v;
            switch (i % 4) {
            case 0:  // log-uniform magnitude up to ten times the limit
                v = std::pow(10.0, (unit(gen) * (std::log10(limit) + 6.0)) - 5.0);
                break;
            case 1:  // near the overflow boundaries
                v = limit / (i % 8 < 4 ? 1.0 : 10.0) + (unit(gen) - 0.5) * 0.1;
                break;
            case 2:  // exact ties of the last decimal
                v = (std::floor(unit(gen) * limit * std::pow(10.0, f.d)) + 0.5) /
                    std::pow(10.0, f.d);
                break;
            default: {  // arbitrary bit patterns (NaN, infinities, huge, tiny)
                std::uint64_t b = bits(gen);
                std::memcpy(&v, &b, sizeof v);
            }
            }
            if (i % 3 == 0) v = -v;
            const std::string want = reference(v, f.w, f.d);
            for (const std::string& got : {F(v, f.w, f.d), compiled(v, f.w, f.d)}) {
                if (got != want) {
                    ++mismatches;
                    ADD_FAILURE() << std::hexfloat << v << ": got \"" << got << "\" want \"" << want
                                  << "\"";
                }
            }
        }
    }
}

// Decimal ties and their neighbours a few ulps away, at every number of
// decimals up to 12 and magnitudes up to the largest that any field can hold:
// the cases where rounding the scaled value naively goes wrong.
TEST(AppendF, AgreesWithSnprintfNearTies) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int mismatches = 0;
    for (int d = 0; d <= 12 && mismatches < 10; ++d) {
        const double scale = std::pow(10.0, d);
        for (int i = 0; i < 20000 && mismatches < 10; ++i) {
            const double magnitude = std::pow(10.0, unit(gen) * 16.0 - 3.0);
            const double tie = (std::floor(magnitude * scale) + 0.5) / scale;
            double v = tie;
            for (int k = i % 7 - 3; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
            for (int k = i % 7 - 3; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
            if (i % 2) v = -v;
            const int w = 24;
            const std::string want = reference(v, w, d);
            std::string got = F(v, w, d);
            if (got == want && d <= 7) got = compiled(v, w, d);
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << v << " F" << w << "." << d << ": got \"" << got
                              << "\" want \"" << want << "\"";
            }
        }
    }
}

// The in-place writer fills exactly w characters, leaves its neighbours
// alone and agrees with the appending one: fitting values, the dropped zero,
// asterisks, and the wide values only std::to_chars takes.
TEST(FixedField, InPlaceFieldKeepsItsWidth) {
    const double values[] = {0.0,     -0.0,       0.5,          -0.5,     -0.004,
                             59.9995, 123456.785, -1e12,        1e15,     9.999999999e14,
                             1e300,   -1e-300,    std::nan(""), HUGE_VAL, -HUGE_VAL};
    const int widths[] = {1, 3, 4, 6, 8, 11, 12, 24, 40};
    for (double v : values) {
        for (int w : widths) {
            for (int d : {0, 2, 3, 5, 9, 12}) {
                char buf[64];
                std::memset(buf, '#', sizeof buf);
                char* end = griv::PUT_F(buf + 8, v, w, d);
                ASSERT_EQ(end, buf + 8 + w);
                for (int k = 0; k < 8; ++k) ASSERT_EQ(buf[k], '#') << v << " F" << w << "." << d;
                for (int k = 8 + w; k < 64; ++k)
                    ASSERT_EQ(buf[k], '#') << v << " F" << w << "." << d;
                EXPECT_EQ(std::string(buf + 8, w), F(v, w, d)) << v << " F" << w << "." << d;
            }
        }
    }
}

}  // namespace

namespace {

// The compiled form's text, the decimals fixed when compiling.
char* fixed_text_of(char* first, char* last, double v, int d) {
    switch (d) {
    case 0: return griv::fixed_text_compile_time<0>(first, last, v);
    case 1: return griv::fixed_text_compile_time<1>(first, last, v);
    case 2: return griv::fixed_text_compile_time<2>(first, last, v);
    case 3: return griv::fixed_text_compile_time<3>(first, last, v);
    case 4: return griv::fixed_text_compile_time<4>(first, last, v);
    case 5: return griv::fixed_text_compile_time<5>(first, last, v);
    case 6: return griv::fixed_text_compile_time<6>(first, last, v);
    case 7: return griv::fixed_text_compile_time<7>(first, last, v);
    case 8: return griv::fixed_text_compile_time<8>(first, last, v);
    default: return griv::fixed_text_compile_time<9>(first, last, v);
    }
}

// The unpadded text equals std::to_chars's fixed form for every number of
// decimals up to 12: random magnitudes, decimal ties and their neighbours,
// both signs, zero, and values too wide for the integer path; so does the
// compiled form.
TEST(FixedText, AgreesWithToChars) {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int mismatches = 0;
    for (int d = 0; d <= 12 && mismatches < 10; ++d) {
        const double scale = std::pow(10.0, d);
        for (int i = 0; i < 30000 && mismatches < 10; ++i) {
            double v = std::pow(10.0, unit(gen) * 20.0 - 6.0);
            if (i % 3 == 1) {  // a tie of the last decimal, or a few ulps off it
                v = (std::floor(v * scale) + 0.5) / scale;
                for (int k = i % 7 - 3; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
                for (int k = i % 7 - 3; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
            }
            if (i % 5 == 0) v = 0.0;
            if (i % 2) v = -v;
            char a[400], b[400], c[400];
            const auto ra = griv::FIXED_TEXT(a, a + sizeof a, v, d);
            const auto rb = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, d);
            ASSERT_EQ(ra.ec, rb.ec);
            std::string got(a, ra.ptr);
            const std::string want(b, rb.ptr);
            if (got == want && d <= 9) got = std::string(c, fixed_text_of(c, c + sizeof c, v, d));
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << v << " d=" << d << ": got \"" << got
                              << "\" want \"" << want << "\"";
            }
        }
    }
}

}  // namespace

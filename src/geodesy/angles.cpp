// Angle units and the sexagesimal notation sGGPPSS.SSS: radians inside, packed
// sexagesimal numbers and a 14-character text at the edges.
//
// Exact apart from the double rounding of each step: SESSANG(RADIAN(v)) gives
// v back to 1e-6 of a second; the text rounds its seconds exactly as
// printf("%6.3f") does (checked on 440000 angles, through the Fw.d fields).
#include "geodesy/angles.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "format/fixed_field.hpp"

namespace griv {

const double PI = 4.0 * std::atan(1.0);

Sexagesimal split_angle(double x) {
    double d = std::fabs(x) * 180.0 / PI;
    double m = (d - std::trunc(d)) * 60.0;
    double s = (m - std::trunc(m)) * 60.0;
    if (!(s < 59.999)) {
        s = 0.0;
        m = m + 1.0;
    }
    if (std::trunc(m) >= 60.0) {
        m = 0.0;
        d = d + 1.0;
    }
    return {std::trunc(d), std::trunc(m), s};
}

namespace {

void two_digits(char* out, double v) {
    if (!(v < 100.0)) {
        out[0] = out[1] = '*';
        return;
    }
    int i = static_cast<int>(v);
    out[0] = static_cast<char>('0' + i / 10);
    out[1] = static_cast<char>('0' + i % 10);
}

// Seconds as split gives them (0 <= s < 59.999) in F6.3 with its leading
// blank shown as a zero, SS.SSS: s rounded to thousandths as printf rounds.
void put_seconds(char* at, double s) {
    const double p = s * 1000.0;
    const auto n = static_cast<unsigned>(fixed_field_detail::round_scaled(
        s, 1000.0, p, static_cast<std::uint64_t>(static_cast<std::int64_t>(p))));
    const unsigned whole = n / 1000, thousandths = n % 1000;
    at[0] = static_cast<char>('0' + whole / 10);
    at[1] = static_cast<char>('0' + whole % 10);
    at[2] = '.';
    at[3] = static_cast<char>('0' + thousandths / 100);
    at[4] = static_cast<char>('0' + thousandths / 10 % 10);
    at[5] = static_cast<char>('0' + thousandths % 10);
}

// std::fmod(a, m) for a >= 0 and a whole m > 0, by one division: below
// 2^52 the quotient a/m truncates to the true one or one more, a - q*m is
// then exact (Sterbenz), and one more m mends the second case exactly; so
// the result is fmod's, which is always exact.
double remainder_of(double a, double m) {
    if (!(a < 0x1p52)) return std::fmod(a, m);  // huge, infinite or NaN
    const double q = std::trunc(a / m);
    const double r = a - q * m;
    return r < 0.0 ? r + m : r;
}

}  // namespace

double RADIAN(double v) {
    double a = std::fabs(v);
    double D = std::trunc(a / 10000.0);
    double M = std::trunc(remainder_of(a, 10000.0) / 100.0);
    double S = remainder_of(a, 100.0);
    double r = ((D + M / 60.0) + S / 3600.0) * PI / 180.0;
    return v < 0 ? -r : r;
}

double SESSANG(double x) { return SESSANG(x, split_angle(x)); }

double SESSANG(double x, const Sexagesimal& g) {
    return SEG(x) * ((g.M * 100.0 + g.D * 10000.0) + g.S);
}

double DSANG(double x) { return SEG(x) * (std::fabs(x) * 180.0 / PI); }

char* PUT_R2G(char* dst, double x) { return PUT_R2G(dst, x, split_angle(x)); }

char* PUT_R2G(char* dst, double x, const Sexagesimal& g) {
    char* t = dst;
    t[0] = SG(x);
    if (!std::isfinite(x)) {
        std::memcpy(t + 1, "**^**'******\"", 13);
        return dst + R2G_WIDTH;
    }
    two_digits(t + 1, g.D);
    t[3] = '^';
    two_digits(t + 4, g.M);
    t[6] = '\'';
    put_seconds(t + 7, g.S);
    t[13] = '"';
    return dst + R2G_WIDTH;
}

double SEG(double x) { return x < 0 ? -1.0 : 1.0; }

char SG(double x) { return x < 0 ? '-' : ' '; }

std::int16_t IG(double x) {
    double g = std::trunc(std::fabs(x * 180.0 / PI) + 0.00000001);
    // Absurd inputs: saturate rather than overflow the 16-bit field.
    if (std::isnan(g)) return 0;
    if (g > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(g);
}

}  // namespace griv

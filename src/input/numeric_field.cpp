// The numeric answer field. The typed characters are first reduced to a
// digit string and a power of ten, then converted in one correctly rounded
// step, so "0.1" and "10000" (five implied decimals) give the nearest double.
#include "input/numeric_field.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "format/fixed_field.hpp"

namespace griv {
namespace {

constexpr int IMPLIED_DECIMALS = 5;
// Beyond these powers of ten the value overflows or vanishes whatever the
// digits; they also keep the exponent arithmetic far from int64 limits.
constexpr std::int64_t OVERFLOW_POWER = 310;
constexpr std::int64_t UNDERFLOW_POWER = -330;
constexpr std::int64_t EXPONENT_CAP = 1'000'000'000'000;
constexpr int ECHO_WIDTH = 16, ECHO_DECIMALS = 5;
static_assert(ECHO_WIDTH == NUMBER_FIELD);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool PARSE_NUMBER(std::string_view field, double& v) {
    v = 0;
    // Scratch for the blank-free text, its digits and the normal form
    // (sign, digits, "e", a power of at most 20 characters): on the stack for
    // any field of ordinary length.
    constexpr std::size_t LOCAL = 96;
    char local[3 * LOCAL + 32];
    std::string heap;
    char* room = local;
    if (field.size() > LOCAL) {
        heap.resize(3 * field.size() + 32);
        room = heap.data();
    }
    char* const s = room;
    std::size_t sn = 0;
    int commas = 0, points = 0;
    for (char c : field) {
        if (c == ' ' || c == '\t') continue;
        if (c == ',') ++commas;
        if (c == '.') ++points;
        s[sn++] = c;
    }
    if (sn == 0) return true;
    if (commas > 1 || (commas == 1 && points > 0)) return false;

    std::size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';

    char* const digits = s + sn;  // mantissa digits, point removed
    std::size_t dn = 0;
    std::int64_t power = 0;  // value = digits * 10^power
    bool point = false;
    for (; i < sn; ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            digits[dn++] = c;
            if (point) --power;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (dn == 0) return false;
    if (!point) power -= IMPLIED_DECIMALS;

    if (i < sn) {
        const char e = s[i++];
        if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return false;
        bool minus = false;
        if (i < sn && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
        if (i == sn) return false;
        std::int64_t exponent = 0;
        for (; i < sn; ++i) {
            if (!is_digit(s[i])) return false;
            // Saturates long before int64 does; any such power is out of range.
            if (exponent < EXPONENT_CAP) exponent = exponent * 10 + (s[i] - '0');
        }
        power += minus ? -exponent : exponent;
    }

    std::size_t first = 0;
    while (first < dn && digits[first] == '0') ++first;
    if (first == dn) {
        v = negative ? -0.0 : 0.0;
        return true;
    }
    const std::string_view significant(digits + first, dn - first);
    const std::int64_t magnitude = power + static_cast<std::int64_t>(significant.size()) - 1;
    if (magnitude > OVERFLOW_POWER) return false;
    if (magnitude < UNDERFLOW_POWER) {
        v = negative ? -0.0 : 0.0;
        return true;
    }

    // The normal form: [-]digits e power.
    char* const normal = digits + dn;
    char* n = normal;
    if (negative) *n++ = '-';
    std::memcpy(n, significant.data(), significant.size());
    n += significant.size();
    *n++ = 'e';
    n = std::to_chars(n, n + 24, power).ptr;
    double x = 0;
    const auto [end, ec] = std::from_chars(normal, n, x);
    if (ec == std::errc::result_out_of_range) {
        if (magnitude >= 0) return false;
        x = negative ? -0.0 : 0.0;  // below the smallest subnormal
    } else if (ec != std::errc() || end != n) {
        return false;
    }
    v = x;
    return true;
}

namespace {

// The echo of a value too wide for F16.5: the most digits of an exponent form
// that fit, so that a replayed log still reads a number here. Rounding up may
// pass the largest double; the digits are then cut instead of rounded.
std::string wide_echo(double v) {
    for (int digits = ECHO_WIDTH; digits >= 0; --digits) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%*.*E", ECHO_WIDTH, digits, v);
        if (n != ECHO_WIDTH) continue;
        double back = 0;
        if (PARSE_NUMBER(text, back)) return text;
        // Rounded up beyond the largest double: cut the digits instead.
        std::snprintf(text, sizeof text, "%.*E", digits + 3, v);
        const std::string_view full(text);
        const std::size_t e = full.find('E');
        std::string echo = std::string(full.substr(0, e - 3)) + std::string(full.substr(e));
        echo.insert(0, ECHO_WIDTH - echo.size(), ' ');
        return echo;
    }
    return std::string(ECHO_WIDTH, '*');
}

}  // namespace

void PUT_ECHO_NUMBER(char* dst, double v) {
    put_f_compile_time<ECHO_WIDTH, ECHO_DECIMALS>(dst, v);
    if (dst[0] != '*' || !std::isfinite(v)) return;
    const std::string wide = wide_echo(v);
    std::memcpy(dst, wide.data(), ECHO_WIDTH);
}

std::string ECHO_NUMBER(double v) {
    char text[ECHO_WIDTH];
    PUT_ECHO_NUMBER(text, v);
    return std::string(text, ECHO_WIDTH);
}

}  // namespace griv

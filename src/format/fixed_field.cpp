#include "format/fixed_field.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace griv {

using namespace fixed_field_detail;

namespace {

constexpr double POW10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int FAST_MAX_DECIMALS = 9;

// f(std::integral_constant<int, D>{}) for the D equal to d, 0 <= d <= 9 (the
// decimals the in-line forms take, each a template); `other` for any other d.
template <class R, class F>
R with_decimals(int d, R other, F f) {
    switch (d) {
    case 0: return f(std::integral_constant<int, 0>{});
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 5: return f(std::integral_constant<int, 5>{});
    case 6: return f(std::integral_constant<int, 6>{});
    case 7: return f(std::integral_constant<int, 7>{});
    case 8: return f(std::integral_constant<int, 8>{});
    case 9: return f(std::integral_constant<int, 9>{});
    default: return other;
    }
}

const char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly `count` digits of n backwards, ending at `end`.
template <typename U>
char* put_digits(char* end, U n, int count) {
    for (; count >= 2; count -= 2) {
        const char* pair = DIGIT_PAIRS + 2 * (n % 100);
        n /= 100;
        *--end = pair[1];
        *--end = pair[0];
    }
    if (count) *--end = static_cast<char>('0' + n % 10);
    return end;
}

// Writes all digits of n (at least one) backwards, ending at `end`.
template <typename U>
char* put_number(char* end, U n) {
    while (n >= 100) {
        const char* pair = DIGIT_PAIRS + 2 * (n % 100);
        n /= 100;
        *--end = pair[1];
        *--end = pair[0];
    }
    if (n >= 10) {
        *--end = DIGIT_PAIRS[2 * n + 1];
        *--end = DIGIT_PAIRS[2 * n];
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

// The integer and decimal parts of n / 10^D, divided by a constant; in 32
// bits when n fits them (the usual coordinates), which divides faster.
template <int D>
char* put_fixed(char* end, std::uint64_t n) {
    constexpr std::uint64_t scale = [] {
        std::uint64_t s = 1;
        for (int k = 0; k < D; ++k) s *= 10;
        return s;
    }();
    char* c = end;
    if (n <= 0xFFFFFFFFu) {
        const std::uint32_t m = static_cast<std::uint32_t>(n);
        if constexpr (D > 0) {
            c = put_digits(c, static_cast<std::uint32_t>(m % scale), D);
            *--c = '.';
        }
        return put_number(c, static_cast<std::uint32_t>(m / scale));
    }
    if constexpr (D > 0) {
        c = put_digits(c, n % scale, D);
        *--c = '.';
    }
    return put_number(c, n / scale);
}

// Fixed form of |v| with d decimals, rounded as printf rounds the exact
// binary value: to nearest, ties to even. The product |v|*10^d is rounded
// once; its exact error (fma) is only needed within 1/16 of a tie. Writes
// backwards ending at `end`; returns the start, or nullptr when the value is
// out of range.
char* fast_fixed(double a, int d, char* end) {
    const double s = POW10[d];
    const double p = a * s;
    if (!(p < FAST_LIMIT)) return nullptr;
    const std::uint64_t n = round_scaled(a, s, p, static_cast<std::uint64_t>(p));  // floor, p >= 0
    return with_decimals(d, static_cast<char*>(nullptr),
                         [&](auto D) { return put_fixed<D.value>(end, n); });
}

}  // namespace

namespace {

char* stars(char* dst, int w) {
    std::memset(dst, '*', static_cast<std::size_t>(w));
    return dst + w;
}

// The digits from first to last right-justified in w characters at dst, the
// zero before the point dropped when that alone makes them fit.
char* place(char* dst, int w, char* first, char* last) {
    std::size_t n = static_cast<std::size_t>(last - first);
    const std::size_t width = static_cast<std::size_t>(w);
    if (n > width) {
        // No room for the zero before the point: "-0.50" -> "-.50", "0.50" -> ".50".
        char* lead = first + (first[0] == '-' ? 1 : 0);
        if (n - 1 == width && lead + 1 < last && lead[0] == '0' && lead[1] == '.') {
            std::memmove(lead, lead + 1, static_cast<std::size_t>(last - (lead + 1)));
            --n;
        } else {
            return stars(dst, w);
        }
    }
    const std::size_t pad = width - n;
    std::memset(dst, ' ', pad);
    std::memcpy(dst + pad, first, n);
    return dst + w;
}

constexpr int ROOM = 32;

// The last w characters before `last` (w <= ROOM) copied to dst, by two
// overlapping fixed-size moves rather than a call.
[[gnu::always_inline]] inline void copy_right_justified(char* dst, int w, const char* last) {
    const char* src = last - w;
    if (w >= 16) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + w - 16, src + w - 16, 16);
    } else if (w >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + w - 8, src + w - 8, 8);
    } else if (w >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + w - 4, src + w - 4, 4);
    } else {
        for (int i = 0; i < w; ++i) dst[i] = src[i];
    }
}

// Values the integer path cannot take: std::to_chars, exact as printf.
char* put_wide(char* dst, double v, int w, int d) {
    // Widest fixed form of a double: sign, 309 digits, point, decimals.
    char buf[320 + 64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    if (ec != std::errc{}) return stars(dst, w);
    return place(dst, w, buf, end);
}

}  // namespace

namespace fixed_field_detail {

std::uint64_t round_near_tie(double a, double s, double p, std::uint64_t n, double t) {
    const double err = std::fma(a, s, -p);  // a*s - p, exactly
    return n + ((t > -err || (t == -err && (n & 1) != 0)) ? 1 : 0);
}

// Both paths round the exact binary value exactly as printf("%.*f") does
// (ties to even) and write "-0.00" for a negative value that rounds to zero,
// as printf does; std::to_chars takes the values the integer path cannot.
char* put_other(char* dst, double v, int w, int d) {
    if (!std::isfinite(v) || d < 0) return stars(dst, w);
    if (d <= FAST_MAX_DECIMALS && w <= ROOM) {
        // The fast form has at most 16 digits, a point and a sign; the
        // blanks before it are already in place.
        char buf[ROOM];
        std::memset(buf, ' ', ROOM);
        char* const last = buf + ROOM;
        char* first = fast_fixed(std::fabs(v), d, last);
        if (first) {
            if (std::signbit(v)) *--first = '-';
            const int n = static_cast<int>(last - first);
            if (n <= w) {
                copy_right_justified(dst, w, last);
                return dst + w;
            }
            return place(dst, w, first, last);
        }
    }
    return put_wide(dst, v, w, d);
}

}  // namespace fixed_field_detail

namespace {

// The in-line path for a format known only when running.
bool put_common_runtime(char* dst, double v, int w, int d) {
    return with_decimals(d, false, [&](auto D) { return put_common<D.value>(dst, v, w); });
}

}  // namespace

char* PUT_F(char* dst, double v, int w, int d) {
    // Most fields: the digits go straight into place.
    if (w > 0 && w <= ROOM && put_common_runtime(dst, v, w, d)) return dst + w;
    return put_other(dst, v, w, d);
}

std::to_chars_result FIXED_TEXT(char* first, char* last, double v, int d) {
    if (last - first >= ROOM) {
        char* end = with_decimals(d, static_cast<char*>(nullptr),
                                  [&](auto D) { return put_text<D.value>(first, v); });
        if (end) return {end, std::errc{}};
    }
    return std::to_chars(first, last, v, std::chars_format::fixed, d);
}

void APPEND_F(std::string& out, double v, int w, int d) {
    if (w <= 0) return;
    constexpr int SMALL = 64;
    if (w <= SMALL) {
        char field[SMALL];
        PUT_F(field, v, w, d);
        out.append(field, static_cast<std::size_t>(w));
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(w));
    PUT_F(out.data() + at, v, w, d);
}

}  // namespace griv

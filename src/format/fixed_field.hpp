// Fixed-width number fields Fw.d: right-justified in w characters with d
// decimals, rounded from the exact binary value as printf("%.*f") rounds,
// minus sign kept for a negative value that rounds to zero, the zero before
// the point dropped only when the field has no room for it, and w asterisks
// when the value does not fit or is not a finite number.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace griv {

//
// Each form comes in two: the width and decimals given at run time (the
// upper-case routines of the dialogue's writers), or as template arguments
// known when compiling (the *_compile_time twins, the usual values' digits
// put together in registers in line). Both write the same characters for
// every value.
//
// Standard library only: a layer of its own, under geodesy (the angle text
// rounds its seconds with round_scaled) and every writer of numbers.

// Fw.d appended to out; width and decimals at run time.
void APPEND_F(std::string& out, double v, int w, int d);

// The same field written over exactly w characters at dst (w >= 0); returns
// dst + w. For record writers that size their line once.
char* PUT_F(char* dst, double v, int w, int d);

// PUT_F with width and decimals known when compiling (1 <= W <= 32,
// 0 <= D <= 9): the same characters as PUT_F(dst, v, W, D) for every v.
template <int W, int D>
char* put_f_compile_time(char* dst, double v);

// The text std::to_chars(first, last, v, std::chars_format::fixed, d) writes
// (printf's "%.*f" rounding, no padding), the same result in every case, by
// the integer path for the common values; decimals at run time.
std::to_chars_result FIXED_TEXT(char* first, char* last, double v, int d);

// FIXED_TEXT with decimals known when compiling (0 <= D <= 9): the same
// characters; returns their end, or nullptr when [first, last) has no room
// for them.
template <int D>
char* fixed_text_compile_time(char* first, char* last, double v);

namespace fixed_field_detail {

// Below 10^15 < 2^50 the integer part of |v|*10^d is exact in 64 bits and
// the product's fraction keeps at least three bits.
inline constexpr double FAST_LIMIT = 1e15;
// p = a*s rounded once is off the exact product by at most half its unit in
// the last place, which is at most p * 2^-53.
inline constexpr double HALF_ULP_PER_UNIT = 0x1p-53;

constexpr double power_of_ten(int d) {
    double s = 1.0;
    for (int k = 0; k < d; ++k) s *= 10.0;
    return s;
}

// Within p's rounding error of a tie: the exact error of p (fma) decides.
// Apart, so that the usual path neither calls nor saves registers for it.
[[gnu::noinline]] std::uint64_t round_near_tie(double a, double s, double p, std::uint64_t n,
                                               double t);

// p = a*s rounded once and n = floor(p), rounded to the nearest integer as
// the exact product a*s would be, ties to even. t = p - n - 1/2 is exact for
// p >= 1/4 (and far below a tie otherwise), so t alone decides unless it is
// within p's rounding error of zero, which only values at or next to a
// decimal tie are. Up or down is a comparison, not a branch: it goes either
// way at random.
[[gnu::always_inline]] inline std::uint64_t round_scaled(double a, double s, double p,
                                                         std::uint64_t n) {
    const double t = (p - static_cast<double>(n)) - 0.5;
    if (std::fabs(t) <= p * HALF_ULP_PER_UNIT) [[unlikely]]
        return round_near_tie(a, s, p, n, t);
    return n + static_cast<std::uint64_t>(t > 0.0);
}

// The eight decimal digits of x < 10^8, leading zeros included, one a byte
// (values 0-9), the most significant in the lowest byte: two halves of four
// digits, each split into two pairs, each pair into two digits, all lanes of
// one 64-bit word at once (the divisions by 100 and 10 as exact multiplies
// and shifts for the lanes' ranges).
inline std::uint64_t eight_digits(std::uint32_t x) {
    std::uint64_t v = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
    const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007FULL;
    v = hundreds | ((v - hundreds * 100) << 16);
    const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | ((v - tens * 10) << 8);
}

// The same for four digits of x < 10^4, in a 32-bit word.
inline std::uint32_t four_digits(std::uint32_t x) {
    const std::uint32_t hundreds = (x * 5243) >> 19;
    const std::uint32_t v = hundreds | ((x - hundreds * 100) << 16);
    const std::uint32_t tens = ((v * 103) >> 10) & 0x000F000FU;
    return tens | ((v - tens * 10) << 8);
}

constexpr std::uint64_t ASCII_ZEROS = 0x3030303030303030ULL;

constexpr std::uint64_t SPACES = 0x2020202020202020ULL;

// The first `count` bytes (the lowest addresses) of a little-endian word.
constexpr std::uint64_t low_bytes(int count) {
    return count >= 8 ? ~0ULL : (1ULL << (8 * count)) - 1;
}

// A word's bytes in memory order, whatever the machine's byte order.
inline void store8(char* at, std::uint64_t text) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &text, 8);
    } else {
        for (int k = 0; k < 8; ++k) at[k] = static_cast<char>(text >> (8 * k));
    }
}

inline void store4(char* at, std::uint32_t text) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &text, 4);
    } else {
        for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(text >> (8 * k));
    }
}

// The last w characters (1 <= w <= 16) of the 16 in `lo` then `hi` (the
// first in the lowest byte of lo) written at dst, by stores straight from the
// registers: a text put together in memory and read back in wider pieces
// waits for every small store before it to land.
inline void store_right(char* dst, int w, std::uint64_t lo, std::uint64_t hi) {
    if (w >= 8) {
        const int skip = 16 - w;  // characters of lo left out, 0 to 8
        const std::uint64_t first = skip == 0   ? lo
                                    : skip == 8 ? hi
                                                : (lo >> (8 * skip)) | (hi << (64 - 8 * skip));
        store8(dst, first);
        store8(dst + w - 8, hi);
    } else if (w >= 4) {
        store4(dst, static_cast<std::uint32_t>(hi >> (8 * (8 - w))));
        store4(dst + w - 4, static_cast<std::uint32_t>(hi >> 32));
    } else {
        for (int k = 0; k < w; ++k) dst[k] = static_cast<char>(hi >> (8 * (8 - w + k)));
    }
}

// The text of n / 10^D (n the rounded |v| * 10^D, `negative` its sign) put
// together in two words, right-aligned in 16 characters with blanks before
// it, the first character in the lowest byte of lo: the integer part (one
// digit at least), the point and D decimals. Its length, or 0 when the
// integer part reaches 10^8 or the text does not fit 16 characters.
struct Text16 {
    std::uint64_t lo, hi;
    int length;
};

template <int D>
[[gnu::always_inline]] inline Text16 text16(std::uint64_t n, bool negative) {
    static_assert(D >= 0 && D <= 9);
    constexpr std::uint64_t scale = [] {
        std::uint64_t s = 1;
        for (int k = 0; k < D; ++k) s *= 10;
        return s;
    }();
    // Point and decimals take the last `tail` characters; the integer part,
    // built in eight, keeps `room` of them.
    constexpr int tail = D > 0 ? D + 1 : 0;
    constexpr int room = tail <= 8 ? 8 : 16 - tail;
    if (n >= 100000000ULL * scale) return {0, 0, 0};
    const std::uint32_t ip = static_cast<std::uint32_t>(n / scale);
    // The integer part in eight characters, leading zeros as blanks (one
    // digit at least), the sign before the first digit.
    const std::uint64_t digits =
        ip < 10000 ? static_cast<std::uint64_t>(four_digits(ip)) << 32 : eight_digits(ip);
    const int blanks = digits == 0 ? 7 : std::countr_zero(digits) / 8;
    const int whole_length = 8 - blanks + (negative ? 1 : 0);
    if (whole_length > room) return {0, 0, 0};
    const std::uint64_t blank = low_bytes(blanks);
    std::uint64_t whole = ((digits + ASCII_ZEROS) & ~blank) | (SPACES & blank);
    if (negative) {
        const int at = 8 * (blanks - 1);
        whole = (whole & ~(0xFFULL << at)) | (std::uint64_t{'-'} << at);
    }
    const int length = whole_length + tail;
    if constexpr (D == 0) {
        return {SPACES, whole, length};
    } else {
        const std::uint32_t f =
            static_cast<std::uint32_t>(n - static_cast<std::uint64_t>(ip) * scale);
        constexpr std::uint64_t point = '.';
        if constexpr (D <= 7) {
            // The decimals, leading zeros kept, in the lowest D bytes.
            std::uint64_t decimals;
            if constexpr (D <= 4)
                decimals =
                    (static_cast<std::uint64_t>(four_digits(f)) + (ASCII_ZEROS & low_bytes(4))) >>
                    (8 * (4 - D));
            else
                decimals = (eight_digits(f) + ASCII_ZEROS) >> (8 * (8 - D));
            const std::uint64_t point_and_decimals = point | (decimals << 8);
            if constexpr (tail == 8)
                return {whole, point_and_decimals, length};
            else
                return {(SPACES & low_bytes(8 - tail)) | (whole << (8 * (8 - tail))),
                        (whole >> (8 * tail)) | (point_and_decimals << (8 * (8 - tail))), length};
        } else if constexpr (D == 8) {
            // The integer part's first character (a blank) gives way to the point.
            return {(whole >> 8) | (point << 56), eight_digits(f) + ASCII_ZEROS, length};
        } else {
            // D == 9: the first decimal ends lo, the other eight fill hi.
            const std::uint64_t first8 = eight_digits(f / 10) + ASCII_ZEROS;
            const std::uint64_t last = '0' + f % 10;
            return {(whole >> 16) | (point << 48) | ((first8 & 0xFF) << 56),
                    (first8 >> 8) | (last << 56), length};
        }
    }
}

// The text of v with D decimals as text16 puts it together, |v| * 10^D
// rounded as printf rounds; length 0 when |v| * 10^D reaches 10^15, v is not
// finite or text16 does not take it.
template <int D>
[[gnu::always_inline]] inline Text16 text_of(double v) {
    constexpr double s = power_of_ten(D);
    const double a = std::fabs(v);
    const double p = a * s;
    if (!(p < FAST_LIMIT)) return {0, 0, 0};  // also infinities and NaN
    // p < 10^15 < 2^63: the signed conversion is exact and one instruction.
    const std::uint64_t n =
        round_scaled(a, s, p, static_cast<std::uint64_t>(static_cast<std::int64_t>(p)));
    return text16<D>(n, std::signbit(v));
}

// Every field the in-line path does not take: out of range, not finite,
// too wide, more decimals, or the zero before the point to drop.
[[gnu::noinline]] char* put_other(char* dst, double v, int w, int d);

// The common field: text_of's text right-justified in w characters (w <= 32)
// at dst when it has one and it fits; false, with nothing written, otherwise.
template <int D>
[[gnu::always_inline]] inline bool put_common(char* dst, double v, int w) {
    const Text16 t = text_of<D>(v);
    if (t.length == 0 || t.length > w) return false;
    if (w > 16) {
        std::memset(dst, ' ', static_cast<std::size_t>(w - 16));
        store8(dst + w - 16, t.lo);
        store8(dst + w - 8, t.hi);
    } else {
        store_right(dst, w, t.lo, t.hi);
    }
    return true;
}

// text_of's text unpadded at first (room for 16 characters), or nullptr with
// nothing written when it has none.
template <int D>
[[gnu::always_inline]] inline char* put_text(char* first, double v) {
    const Text16 t = text_of<D>(v);
    if (t.length == 0) return nullptr;
    store_right(first, t.length, t.lo, t.hi);
    return first + t.length;
}

}  // namespace fixed_field_detail

template <int D>
inline char* fixed_text_compile_time(char* first, char* last, double v) {
    static_assert(D >= 0 && D <= 9);
    if (last - first >= 16) [[likely]]
        if (char* end = fixed_field_detail::put_text<D>(first, v)) return end;
    const std::to_chars_result r = FIXED_TEXT(first, last, v, D);
    return r.ec == std::errc{} ? r.ptr : nullptr;
}

template <int W, int D>
inline char* put_f_compile_time(char* dst, double v) {
    static_assert(W >= 1 && W <= 32 && D >= 0 && D <= 9);
    if (fixed_field_detail::put_common<D>(dst, v, W)) [[likely]]
        return dst + W;
    return fixed_field_detail::put_other(dst, v, W, D);
}

}  // namespace griv

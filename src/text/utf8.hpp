// UTF-8 text: the byte order mark, whether bytes are well-formed UTF-8, and
// the one-byte Windows codes read as UTF-8. No locale is consulted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace griv::utf8 {

inline constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The position of the first byte that does not belong to well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF); npos when
// every byte does.
inline std::size_t first_invalid(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (i + len > n) return i;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            const auto bk = static_cast<unsigned char>(s[i + k]);
            if (bk < 0x80 || bk > 0xBF) return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

inline bool valid(std::string_view s) { return first_invalid(s) == std::string_view::npos; }

// Appends code point `cp` (below U+10000) as UTF-8.
inline void append(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The one-byte code pages text files come in.
enum class CodePage { Windows1252, Latin1 };

// `s` read in `page`, as UTF-8. Windows-1252 differs from Latin-1 in
// 0x80..0x9F only: there the euro sign, dashes, quotes (0x96 is the en dash);
// its five unassigned bytes stay the control characters Latin-1 has there.
inline std::string from_code_page(std::string_view s, CodePage page) {
    static constexpr std::uint16_t WINDOWS_1252_80_9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (page == CodePage::Windows1252 && b >= 0x80 && b <= 0x9F)
            append(out, WINDOWS_1252_80_9F[b - 0x80]);
        else
            append(out, b);
    }
    return out;
}

}  // namespace griv::utf8

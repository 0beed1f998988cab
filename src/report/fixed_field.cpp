#include "report/fixed_field.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace griv {

// std::to_chars with a precision rounds the exact binary value exactly as
// printf("%.*f") does (ties included) at a fraction of its cost, and writes
// "-0.00" for a negative value that rounds to zero, as printf does.
void APPEND_F(std::string& out, double v, int w, int d) {
    if (!std::isfinite(v)) {
        out.append(w, '*');
        return;
    }
    // Widest fixed form of a double: sign, 309 digits, point, decimals.
    char buf[320 + 64];
    const char* first = buf;
    auto [last, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    if (ec != std::errc{}) {
        out.append(w, '*');
        return;
    }
    std::size_t n = static_cast<std::size_t>(last - first);
    const std::size_t width = static_cast<std::size_t>(w);
    if (n > width) {
        // No room for the zero before the point: "-0.50" -> "-.50", "0.50" -> ".50".
        const bool neg = buf[0] == '-';
        char* lead = buf + (neg ? 1 : 0);
        if (n - 1 == width && lead[0] == '0' && lead[1] == '.') {
            std::memmove(lead, lead + 1, static_cast<std::size_t>(last - (lead + 1)));
            --n;
        } else {
            out.append(w, '*');
            return;
        }
    }
    out.append(width - n, ' ');
    out.append(first, n);
}

}  // namespace griv

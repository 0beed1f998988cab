// Any 0 to 100 bytes as a typed numeric answer: the reader never crashes, a
// readable value is finite, and its echo reads back to the same value rounded
// to five decimals (F16.5) or to the digits of its exponent form, and echoes
// again as the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/numeric_field.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 100) return -1;
    std::string_view typed(reinterpret_cast<const char*>(data), size);
    std::string_view field = typed.substr(0, griv::NUMBER_FIELD);
    double v = 0;
    if (!griv::PARSE_NUMBER(field, v)) return 0;
    if (!std::isfinite(v)) std::abort();
    std::string echo = griv::ECHO_NUMBER(v);
    if (echo.size() != griv::NUMBER_FIELD) std::abort();
    double back = 0;
    if (!griv::PARSE_NUMBER(echo, back)) std::abort();
    const bool exponent = echo.find('E') != std::string::npos;
    const double tolerance =
        exponent ? std::fabs(v) * 1e-8 : 0.5e-5 * (1 + 1e-9) + std::fabs(v) * 1e-15;
    if (!(std::fabs(back - v) <= tolerance)) std::abort();
    if (griv::ECHO_NUMBER(back) != echo) std::abort();
    return 0;
}

// Any 0 to 100 bytes as a typed numeric answer: the reader never crashes, a
// readable value is finite, and its F16.5 echo reads back to the same value
// rounded to five decimals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    if (echo[0] == '*') return 0;
    double back = 0;
    if (!griv::PARSE_NUMBER(echo, back)) std::abort();
    if (!(std::fabs(back - v) <= 0.5e-5 * (1 + 1e-9) + std::fabs(v) * 1e-15)) std::abort();
    return 0;
}

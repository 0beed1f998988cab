// The 16-character numeric answer field.
#pragma once

#include <string>
#include <string_view>

namespace griv {

inline constexpr std::size_t NUMBER_FIELD = 16;

// Blanks and tabs anywhere are ignored; optional sign, digits with at most one
// decimal point (or one decimal comma when there is no point), optional
// exponent E/D with optional sign. Without a decimal point the digits carry
// five implied decimals. All blanks reads 0. False when unreadable.
bool PARSE_NUMBER(std::string_view field, double& v);

// Echo form: F16.5, sixteen asterisks when it does not fit.
std::string ECHO_NUMBER(double v);

}  // namespace griv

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

// Echo form: F16.5; a value too wide for it is written in the exponent form
// with as many digits as fit in 16 characters ("1.0000000000E+10"), so that
// it reads back. Sixteen asterisks only for a value that is not finite.
std::string ECHO_NUMBER(double v);
// The same NUMBER_FIELD characters written at dst.
void PUT_ECHO_NUMBER(char* dst, double v);

}  // namespace griv

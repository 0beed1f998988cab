// Fixed-width number fields Fw.d: right-justified in w characters with d
// decimals, rounded from the exact binary value as printf("%.*f") rounds,
// minus sign kept for a negative value that rounds to zero, the zero before
// the point dropped only when the field has no room for it, and w asterisks
// when the value does not fit or is not a finite number.
#pragma once

#include <charconv>
#include <string>

namespace griv {

void APPEND_F(std::string& out, double v, int w, int d);

// The same field written over exactly w characters at dst (w >= 0); returns
// dst + w. For record writers that size their line once.
char* PUT_F(char* dst, double v, int w, int d);

// The text std::to_chars(first, last, v, std::chars_format::fixed, d) writes
// (printf's "%.*f" rounding, no padding), the same result in every case, by
// the integer path for the common values.
std::to_chars_result FIXED_TEXT(char* first, char* last, double v, int d);

}  // namespace griv

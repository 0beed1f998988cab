// Decoding of a typed 13-character MGRS reference to ED50 coordinates.
#pragma once

#include <string>
#include <string_view>

namespace griv {

inline constexpr char MGRS_DEFAULT[] = "32TMM00000000";

// The reference as it is kept and echoed: the first 13 characters, blank
// padded, replaced by MGRS_DEFAULT when it compares <= 13 blanks.
std::string MGRS_ANSWER(std::string_view typed);

// South-west corner of the named 10-metre square: ED50 longitude from
// Greenwich and latitude, radians. False for an unusable reference.
bool DECODE_MGRS(std::string_view ref13, double& lon, double& lat);

}  // namespace griv

// MGRS reference (13 characters, 10-metre resolution) of an ED50 position.
#pragma once

#include <string>

namespace griv {

inline constexpr char MGRS_NONE[] = "*************";

// lon, lat: ED50, radians, longitude from Greenwich. Outside the encoder's
// domain the result is MGRS_NONE.
std::string MGRS(double lon, double lat);

}  // namespace griv

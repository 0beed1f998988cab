// The complete result of one point, as the report, the CSV row and the
// drawing read it: one entry per catalogue row, in catalogue order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "chains/catalogue.hpp"

namespace griv {

// The point code: typed up to this many characters, kept blank-padded to it.
inline constexpr std::size_t CODE_WIDTH = 64;

// A system's numbers in the dialogue's units: angles in radians, lengths in
// metres, longitudes in the system's own count.
//   geographic  Long, Lat, Q
//   grid        Est (false easting included), Nord, Conv_merid, Tau
//   cadastral   X, Y
//   MGRS        unused (the reference is MGRS_ED50)
struct SystemValues {
    double v[4];
};

struct PointResult {
    std::string CODICE;  // exactly 64 characters
    std::array<SystemValues, SYSTEM_COUNT> at;
    std::string MGRS_ED50;  // exactly 13 characters

    const SystemValues& operator[](std::string_view key) const { return at[SYSTEM_INDEX(key)]; }
};

}  // namespace griv

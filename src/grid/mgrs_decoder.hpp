// Decoding of MGRS references: the dialogue's 13-character UTM-ED50 form and
// references of any precision on any ellipsoid.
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

// South-west corner of the square a reference names on the ellipsoid (a, b):
// zone (31..60), band, column and row letters, then 1 to 5 digits per
// coordinate (10 km to 1 m). Blanks anywhere and lower case are accepted.
// Longitude from Greenwich and latitude, radians. False for an unusable
// reference; a 10-metre reference decodes as DECODE_MGRS decodes it.
bool DECODE_MGRS_ANY(double a, double b, std::string_view ref, double& lon, double& lat);

// The square a reference (as DECODE_MGRS_ANY reads it) names: zone index k
// (zone - FIRST_ZONE) and the UTM coordinates of its south-west corner, E
// without false easting, N (m), exact. False for an unusable reference.
bool mgrs_square(std::string_view ref, int& k, double& E, double& N);
// The same, with the reason a reference is unusable: an empty string when it
// names a square, else "an odd number of digits (7)", "zone 29 outside 31-60",
// "band M is not one of ...", "bad 100 km letter: ...", "band mismatch: ...".
std::string mgrs_square_why(std::string_view ref, int& k, double& E, double& N);
// Why mgrs_square refuses a reference; empty when it does not.
std::string mgrs_problem(std::string_view ref);

// A reference as DECODE_MGRS_ANY reads it, written with `digits` digits a
// coordinate: blanks out, upper case, each coordinate's digits cut or padded
// with zeros ("32tmm 123 456" with 4: "32TMM12304560"). Text too short to be
// a reference comes back with its blanks out and in upper case only.
std::string mgrs_normalised(std::string_view ref, int digits);

}  // namespace griv

// MGRS references of a position: the dialogue's 13-character UTM-ED50 form
// (10-metre resolution, rounded) and references of any precision on any
// ellipsoid (truncated to the square that holds the point).
#pragma once

#include <string>

#include "geodesy/gauss.hpp"

namespace griv {

inline constexpr char MGRS_NONE[] = "*************";

// lon, lat: ED50, radians, longitude from Greenwich. Outside the encoder's
// domain the result is MGRS_NONE.
std::string MGRS(double lon, double lat);
// MGRS with the latitude terms GAUSS_LATITUDE(HAYFORD.axes(), lat) already at hand;
// the same text.
std::string MGRS_AT(const GaussLatitude& t, double lon, double lat);

// lon, lat in radians (longitude from Greenwich) on the ellipsoid (a, b);
// digits 1..5 per coordinate. The reference of the square that holds the
// point, e.g. "33TUJ4172336061" at 5 digits; empty outside the domain
// (zones 31 to 60, bands N to W).
std::string MGRS_TRUNCATED(double a, double b, double lon, double lat, int digits);
// MGRS_TRUNCATED with the latitude terms GAUSS_LATITUDE({a, b}, lat) already at
// hand; the same text.
std::string MGRS_TRUNCATED_AT(const GaussLatitude& t, double a, double b, double lon, double lat,
                              int digits);

// The zone index k (zone - FIRST_ZONE, for ZONE_MERIDIAN) and band letter of
// a position (lon from Greenwich, lat; radians); false outside the domain.
bool mgrs_zone_band(double lon, double lat, int& k, char& band);

// A point within this distance (m) below a square's edge belongs to the
// square above: a corner decoded and carried through exact round trips
// (nanometres off), or through griv convert's printed numbers (9 decimals of
// a degree, 4 of a metre: at most 0.06 mm off), keeps its square.
inline constexpr double MGRS_EDGE_TOLERANCE = 1e-4;

// The reference at `digits` per coordinate of the UTM point E (no false
// easting), N of zone k, band `band`, truncated after adding `tolerance`
// (m); empty outside the domain.
std::string mgrs_of_utm(int k, char band, double E, double N, int digits, double tolerance);

}  // namespace griv

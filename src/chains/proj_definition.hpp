// The systems of the catalogue as PROJ definitions, derived from the
// catalogue's rows and the exact profile's shift sets (no second table).
//
// Frames. A datum's shift sets act on geocentric frames whose X axis lies in
// its Monte Mario meridian. PROJ counts from Greenwich: a datum whose
// longitudes count from Greenwich (DatumRow::fromGreenwich) keeps them; the
// others (Roma 1940, the Bessel datums) are put on Greenwich through Monte
// Mario's longitude on Roma 1940 (ROME_MERIDIAN), as the areas are. So a
// Bessel geographic system gets a prime meridian (Genova, Monte Mario,
// Castanea) and a grid or cadastral system a Greenwich central meridian.
//
// Two forms of the same datum shift, WGS84 -> Roma 1940 -> the system's
// datum, each set left through its exact inverse:
//   - proj_pipeline: exact. Two PROJ affine steps (the sets, their frames
//     turned to Greenwich), PROJ inverting the first one's matrix as the
//     exact profile does: agrees with the exact profile to a few nanometres.
//   - proj_crs_string(..., true): the same composite map as one +towgs84
//     set, the only datum shift a PROJ CRS string can carry. It cannot be
//     exact: the composite of two linearised rotations is no similarity
//     (about 2e-9 off, 1 cm at the Earth's radius), and PROJ reverses
//     +towgs84 by the transposed matrix, which leaves another |rotation|^2
//     (up to 3 cm). Measured against the exact profile: see the README.
#pragma once

#include <string>

namespace griv {

// The system's PROJ CRS string (+type=crs), with the +towgs84 set when asked
// and without it otherwise (the base CRS the WKT is built on). Longitude,
// latitude in degrees for a geographic system; easting, northing in metres
// for a grid or cadastral one (cadastral: Y, X of the report). Throws Error
// for an MGRS system, naming the UTM systems of its datum.
std::string proj_crs_string(int system, bool towgs84);

// The exact datum shift as a PROJ pipeline from the system's datum,
// geographic, in the order and units PROJ hands a BOUNDCRS's transformation
// (degrees, longitude from Greenwich; longitude first for a geographic
// system, its own axes, latitude first for a grid or cadastral one, its base
// CRS in EPSG's order; ellipsoidal height in m), to WGS 84 as EPSG:4979
// orders it (latitude, longitude, height).
std::string proj_datum_pipeline(int system);

}  // namespace griv

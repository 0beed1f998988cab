// The systems as WKT2 (ISO 19162:2019) definitions, built with PROJ: the
// datum-bound form GIS programs read (QGIS, GDAL), exact where the PROJ
// string is not. Only in builds with PROJ (GRIV_PROJ).
#pragma once

#include <string>

#include "griv/griv.hpp"

namespace griv {

// A BOUNDCRS: the system's CRS (named "<key>: <description>", 3D, its
// ellipsoidal height third) bound to WGS 84 (EPSG:4979) by the exact datum
// shift through Roma 1940, written as a PROJ pipeline (method "PROJ-based
// operation method", PROJ 6 or later). Axes as proj_string's. PROJ (cs2cs,
// QGIS) reproduces the exact profile with it to a few nanometres in the
// datum shift; what remains is PROJ's projection formulas (README).
// Throws Error for an MGRS system, an unknown id, or a PROJ failure.
std::string wkt(SystemId id);

}  // namespace griv

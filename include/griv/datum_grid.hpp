// NTv2 datum grids the user owns: the shift between two datums read from a
// grid file in place of the library's seven-parameter set, for the positions;
// the official Roma 1940 / ED50 -> RDN2008 / ETRF89 grids (0.1 m) and the
// regions' own come in this form. Grids are not shipped with the library.
//
//     #include <griv/datum_grid.hpp>
//     griv::DatumGrid grid("IGM_R40_F00.gsb");  // datums from the file's header
//     griv::Coordinates p = grid.convert(*griv::find_system("gb-west"), {1500000, 4800000, 120},
//                                        *griv::find_system("rdn2008-utm32"));
//
// The file
//   NTv2 (".gsb"), either byte order, with any number of sub-grids. Reading
//   and interpolation are PROJ's (its hgridshift, the same code as
//   `cct +proj=hgridshift +grids=FILE`): bilinear in the finest sub-grid that
//   holds the point; the inverse iterated as PROJ iterates it.
//   The path is the file's: a relative one from the current folder, made
//   absolute by griv and handed to PROJ through a file finder of the
//   grid's own context (network off), so that neither PROJ's search path nor
//   its grid-list syntax ("@", commas) ever reads it: a file of the same name
//   in PROJ's data folder is never used in its place.
//   Before PROJ sees it, the whole file is checked and a damaged grid
//   refused (GridFileError "FILE: a damaged NTv2 grid: REASON"): NUM_OREC
//   not 11, a sub-grid's records misnamed or missing, its extent or spacing
//   not finite or empty, GS_COUNT not the nodes of its extent, its shifts
//   truncated or not finite, two sub-grids of one name, a PARENT that is no
//   other sub-grid. "Outside the grid" is then said of points only.
//
// The datum pair
//   The overview's SYSTEM_F and SYSTEM_T name the datums "from" (the grid's
//   forward direction) and "to", blanks ignored and any case:
//     R40, MM1940, ROMA40                -> roma40
//     E50, ED50                          -> ed50
//     F00, ETRF2000, RDN2008             -> rdn2008
//     F89, ETRF89, ETRS89, IGM95         -> etrs89
//     WGS84                              -> wgs84
//   A pair given to the constructor overrides the header: a datum key or any
//   system of the catalogue (its datum: "gb-west" is roma40). The pair must
//   be two different datums among roma40, ed50, wgs84, rdn2008, etrs89 (the
//   datums whose longitudes count from Greenwich, as NTv2 counts them).
//   The header's MAJOR_F and MAJOR_T are checked against the semi-major axes
//   of the pair's ellipsoids (International 1924 for roma40 and ed50, GRS80
//   or WGS 84 for the others): ellipsoid_mismatch() says where they differ,
//   as they do for a pair given the wrong way round (a header that leaves
//   them 0, as GDAL's writer does unless told, is not checked). Not an
//   error: the shift does not depend on them.
//
// Which conversions use the grid
//   A conversion from a system on one datum of the pair to a system on the
//   other, in either direction (forward from "from" to "to", inverse back).
//   The point is taken to its datum's geographic system by the library,
//   shifted by the grid, and taken from the other datum's geographic system
//   to the target by the library (a projection on one datum: no other shift).
//   Every other conversion is the library's own, unchanged. Exact profile only.
//
// Heights
//   The grid moves positions only. The height on the other datum is the one
//   the library's seven-parameter shift gives the same point (so a grid
//   conversion differs from the library's in latitude and longitude only).
//
// Units and axis order
//   forward() and inverse() take and return latitude, longitude (decimal
//   degrees, Greenwich, east positive) and a height passed through, as the
//   library's geographic systems (c1, c2, h). The file's own units (seconds
//   of arc, longitudes positive west) stay inside.
//
// Accuracy (tests/gridshift): the grid path agrees with PROJ's
// `cct -d 12 +proj=hgridshift` on the same file within 1e-9 degree in both
// directions (measured 4.8e-13 degree at most: cct's printing), on grids of
// constant and of varying shifts, one and two sub-grids; griv convert's rows
// (9 decimals) within 4.6e-10 degree. A point outside the grid is refused,
// never extrapolated. PROJ keeps the shifts as single-precision radians:
// a grid node reproduces its file value within 4e-11 degree.
//
// Threads
//   A DatumGrid holds one PROJ context and one transformation object; its
//   calls are serialised by a lock of its own, so one object may be shared by
//   threads (they take turns); for parallel work give each thread its own.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "griv/griv.hpp"

namespace griv {

// The grid file cannot be read, or is not NTv2 (a FileFailure: the reason
// alone is given to the constructor).
struct GridFileError : FileFailure {
    using FileFailure::FileFailure;
};
// The datum pair is unknown: the header names none the library knows and
// none was given, or a given name is not a datum of a grid.
struct GridDatumError : Error {
    using Error::Error;
};
// A point outside every sub-grid (an OutsideArea: the reason alone is given
// to the constructor).
struct OutsideGrid : OutsideArea {
    using OutsideArea::OutsideArea;
};

// What the overview records of an NTv2 file say.
struct Ntv2Overview {
    std::string system_from, system_to;  // as written, trailing blanks cut
    int subgrids = 0;                    // NUM_FILE
    bool big_endian = false;
    // MAJOR_F, MINOR_F, MAJOR_T, MINOR_T: the ellipsoids' semi-axes (m).
    double major_from = 0, minor_from = 0, major_to = 0, minor_to = 0;
};

// Reads the overview of an NTv2 file. Throws GridFileError.
Ntv2Overview read_ntv2_overview(const std::string& path);

// The datum key ("roma40", ...) that a header's system name or a name given
// by the user stands for (see "The datum pair"); nullopt when none.
std::optional<std::string_view> grid_datum_named(std::string_view name);

class DatumGrid {
public:
    // The pair from the header. Throws GridFileError, GridDatumError.
    explicit DatumGrid(const std::string& path);
    // The pair given (names as grid_datum_named takes them), the header's
    // ignored. Throws GridFileError, GridDatumError.
    DatumGrid(const std::string& path, std::string_view from, std::string_view to);
    ~DatumGrid();
    DatumGrid(DatumGrid&&) noexcept;
    DatumGrid& operator=(DatumGrid&&) noexcept;

    const std::string& path() const;
    const Ntv2Overview& overview() const;
    // The pair's datum keys and their geographic systems (Greenwich).
    std::string_view from_datum() const;
    std::string_view to_datum() const;
    SystemId from_system() const;
    SystemId to_system() const;

    // The grid's shift: a point on "from" to "to" (forward) and back
    // (inverse), latitude and longitude in degrees; h unchanged. nullopt
    // outside the grid. Throws Error for a coordinate that is not finite.
    std::optional<Coordinates> forward(const Coordinates& lat_lon_h) const;
    std::optional<Coordinates> inverse(const Coordinates& lat_lon_h) const;

    // Where the header's MAJOR_F or MAJOR_T is more than 1 m from the
    // semi-major axis of the pair's "from" or "to" ellipsoid, one sentence
    // naming the values; "" where both agree.
    std::string ellipsoid_mismatch() const;

    // Whether a conversion from `from` to `to` goes through the grid.
    bool shifts(SystemId from, SystemId to) const;

    // The point in `to`, as griv::convert (exact profile) but through the
    // grid where shifts(from, to). Throws OutsideGrid outside the grid, and
    // Error as griv::convert does.
    Coordinates convert(SystemId from, const Coordinates& in, SystemId to) const;

    // As griv::convert_some (exact profile), the systems that shifts() from
    // `from` through the grid. Outside the grid: with `fallback` those
    // systems take the seven-parameter shift and the call returns true;
    // without, throws OutsideGrid (out as it was, for them). Returns false
    // when nothing fell back.
    bool convert_some(SystemId from, const Coordinates& in, std::span<const SystemId> wanted,
                      std::span<Result> out, int mgrs_digits = MGRS_DIGITS_MAX,
                      bool fallback = false) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace griv

// GRIV: coordinates of survey points between the reference systems of
// central Italy, as a library.
//
//     #include <griv/griv.hpp>
//     const griv::SystemId mm = *griv::find_system("roma40-mm");
//     const griv::SystemId wgs = *griv::find_system("EPSG:4326");
//     griv::Coordinates p = griv::convert(mm, {43.317535, -1.125528, 322.0}, wgs);
//
// Systems
//   Every reference system is one row of the catalogue (`systems()`), named by
//   a stable lower-case key ("utm33-wgs84"), by "EPSG:nnnn" where EPSG has the
//   system, or by the dialogue's menu letter ("A" is roma40-mm). Names are
//   case-insensitive. An EPSG alias names the system only: conversions use
//   this library's own seven-parameter shifts through Roma 1940, never EPSG's
//   transformations (see "Datum shifts" below for how far apart they are).
//
// Coordinates: the system's own order and units
//   geographic  c1 latitude, c2 longitude (decimal degrees, north and east
//               positive), h height on the system's datum (m). Longitudes count
//               from Greenwich for roma40, ed50, wgs84, rdn2008, etrs89 (Monte
//               Mario lies at 12°27'08.4" E on Roma 1940); from Monte Mario for
//               roma40-mm; from
//               each Bessel datum's own origin meridian for bessel-genova,
//               bessel-roma and bessel-castanea, as the dialogue shows them.
//   grid        c1 easting, c2 northing (m, false easting included), h (m),
//               whatever axis order an EPSG code of the grid states.
//   cadastral   c1 X, c2 Y (m) as the report prints them: X northward, Y
//               eastward of the origin, h (m).
//   mgrs        text, not numbers: see to_mgrs / from_mgrs.
//   h is always the height on the target system's own datum (the report's Q).
//
// Axis orders at the edges
//   Every order other than the one above is turned into it at one boundary
//   and nowhere else: a table's columns (griv convert's point lists, griv
//   fit's lists, spreadsheets, Python frames) by the intake's rules, which
//   read columns by name (lat/lon, x/y, est/nord, easting/northing, griv's
//   own <key>_<suffix> columns) or in this order by position; a cadastral
//   pair named x, y is X north, Y east unless --axes gis (axes="gis") says
//   x east. GIS geometries are x east, y north (longitude, latitude; easting,
//   northing; cadastral Y, X), turned into this order by the GIS module as it
//   reads a vertex and back as it writes one. PROJ strings and WKT (below)
//   state longitude, latitude and easting, northing (cadastral Y, X).
//
// Profiles
//   Every conversion takes a Profile, last, Exact by default.
//   Exact: transverse Mercator (Krueger's series to n^6) within 6 nm of the
//     exact projection up to 6 degrees from the central meridian, convergence
//     within 1e-14 deg, scale within 2e-15; Cassini-Soldner within 5 nm of
//     the geodesic definition to 1000 km from the origin, both ways;
//     geographic <-> geocentric within 5 nm; each datum reached from Roma 1940
//     by its seven-parameter set and back by that set's solved inverse, so
//     every round trip A -> B -> A of a point with a height closes within a
//     micrometre (measured: see tests/chains/exact_profile_test.cpp; without
//     heights see "Heights"). The ellipsoids are their defining
//     (a, 1/f). MGRS references are read and written on the exact UTM of
//     their datum, so that a reference survives any round trip.
//   Classic: the dialogue's own formulas and shift sets, bit for bit, below.
//
// Classic formulas (closed forms, one pass each; the accuracy figures are
// measured by the test suite against GeographicLib's exact algorithms over Italy)
//   geographic <-> geocentric: exact forward; Bowring's closed formula back
//     (1.1 um in height, 0.9 um in latitude up to 10 km of height).
//   Gauss (transverse Mercator, scale 0.9996): spherical transverse Mercator
//     corrected to second order in the ellipsoid; northing within 0.10 mm of
//     the exact projection at 1° from the central meridian, 8.3 mm at 3°,
//     13 cm at 6°; the inverse within 1.5 mm of the exact inverse up to
//     100 km from the central meridian, 7.4 mm to 250 km, 10 cm to 500 km.
//   Cassini-Soldner: series to fourth order about each cadastral origin;
//     from the geodesic Cassini-Soldner (Bessel) 0.38 mm within 100 km of the
//     origin, 9 mm to 200 km, 1.5 m to 550 km (the farthest a mainland point
//     lies from the nine origins): far from its origin a cadastral system is
//     a convention, not a survey-grade projection. The inverse, fed exact
//     X, Y: 8 um to 100 km, 0.5 mm to 200 km, 0.22 m to 550 km.
//   MGRS: 100-km squares and letters of the standard, northern bands N to W
//     (0 to 72 N: the dialogue's tables stop there, band X is not read or made),
//     zones 31 to 60; letters and digits agree with GeographicLib's MGRS given
//     the same UTM coordinates.
//
// Datum shifts
//   Seven parameters between Roma 1940 (the hub) and each other datum, on
//   geocentric frames whose X axis lies in each datum's Monte Mario meridian:
//   X2 = R·X1·K + T with the linearised rotation
//        R = [ 1   rz  -ry ;  -rz  1   rx ;  ry  -rx  1 ]
//   (the coordinate-frame rotation convention, EPSG method 1032's sign).
//   Every datum is reached from Roma 1940 directly. In the classic profile the
//   reverse sets are fitted on their own, so a round trip leaves a residual:
//   8.2 mm via ED50, 26 mm via WGS84, under 0.7 mm via the Bessel datums.
//   RDN2008 (ETRF2000, EPSG:6706) and ETRS89 (EPSG:4258) are taken as the same
//   frame as WGS84, as EPSG's null transformations 6711 and 1149 (stated 1 m)
//   take them; their ellipsoid is GRS80.
//   Against EPSG's own transformation (EPSG:1660, Monte Mario to WGS 84,
//   stated accuracy 4 m, run through PROJ on a 0.2-degree grid over the
//   Italian mainland): Roma 1940 -> WGS84 differs by 3.3 m at the median,
//   5.9 m at the 95th percentile and 7.3 m at most.
//
// Heights
//   Ellipsoidal, on each system's datum; heights above a geoid (orthometric,
//   "quota") come with a model: griv/geoid.hpp. A NaN height means "no
//   height": the horizontal conversion uses 0 on the source's datum (as
//   PROJ takes a 2D point) and every height of the result is NaN. Where the
//   shift moves a point with its height (6.7 cm per 1000 m between Roma 1940
//   and WGS84), a round trip without heights through it thus closes only to
//   millimetres (3.4 mm cat-siena -> rdn2008-utm32 -> cat-siena), one with
//   its height carried within a micrometre (tests/chains/round_trip_2d_test).
//
// Errors
//   Every function that takes coordinates throws griv::Error (derived from
//   std::invalid_argument) for an infinite value or a NaN coordinate (a NaN
//   height is allowed, above), a latitude beyond 90 degrees, an MGRS system
//   where numbers are expected, an unusable MGRS reference, or finite input
//   whose result would not be finite (far outside every system's domain: a
//   NaN or an infinity is never returned as a coordinate, convergence or
//   scale, but for the NaN heights of a point without one). Nothing here has
//   global state: every function may be called
//   from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace griv {

// The version of the library and of the program, "MAJOR.MINOR.PATCH".
std::string_view version();

struct Error : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
    // The message without its leading "griv: ", for a caller that puts the
    // place (file, line, feature, array index) in front of it.
    std::string_view reason() const noexcept {
        const std::string_view m = what();
        return m.substr(0, 6) == "griv: " ? m.substr(6) : m;
    }
};

// The typed errors, each an Error whose message is the reason alone (after
// "griv: "): the command line puts FILE:LINE:COLUMN: in front, Python maps
// each to an exception class; no caller reads the message's words.
//   UnknownSystem  a name no key, alias, EPSG code or letter matches; `nearest`
//                  holds up to three keys it may have meant
//   BadField       a record's field that does not read: `index` the 0-based
//                  record (-1: none), `field` the 1-based field (0: none)
//   OutsideArea    a point outside its system's area where that is refused
//   NotConvergent  an iteration (a fit, an inverse) that does not settle
//   FileFailure    a source or output that cannot be read or written
struct UnknownSystem : Error {
    UnknownSystem(const std::string& reason, std::string name_, std::vector<std::string> nearest_)
        : Error("griv: " + reason), name(std::move(name_)), nearest(std::move(nearest_)) {}
    std::string name;
    std::vector<std::string> nearest;
};
struct BadField : Error {
    BadField(const std::string& reason, long index_ = -1, int field_ = 0)
        : Error("griv: " + reason), index(index_), field(field_) {}
    long index;
    int field;
};
struct OutsideArea : BadField {
    using BadField::BadField;
};
struct NotConvergent : Error {
    explicit NotConvergent(const std::string& reason) : Error("griv: " + reason) {}
};
struct FileFailure : Error {
    explicit FileFailure(const std::string& reason) : Error("griv: " + reason) {}
};

enum class Kind : std::uint8_t {
    Geographic,  // latitude, longitude, height
    Grid,        // easting, northing (+ convergence and scale factor)
    Cadastral,   // X, Y of a Cassini-Soldner origin
    Mgrs,        // grid reference text
};

// A reference system: the position of its row in the catalogue.
struct SystemId {
    std::uint16_t index;
    friend constexpr bool operator==(SystemId, SystemId) = default;
};

// Where a system is meant to be used: latitude and Greenwich longitude
// bounds (degrees) on its datum. EPSG's area of use where EPSG has the system;
// 120 km about the origin for a cadastral system; the union of its cadastral
// systems' areas for a Bessel datum.
struct Area {
    double south, west, north, east;
};

struct SystemInfo {
    std::string_view key;  // stable lower-case key, "utm33-wgs84"
    int epsg;              // EPSG code, 0 when EPSG has none
    char letter;           // the dialogue's menu letter, '\0' when none
    Kind kind;
    std::string_view datum;        // key of its datum: "roma40", "ed50", "wgs84",
                                   // "bessel-genova", "bessel-roma", "bessel-castanea",
                                   // "rdn2008", "etrs89", or one of a systems file
    std::string_view description;  // one line, English
    int epsg_alias;                // a second EPSG code of the system, 0 when none
                                   // (RDN2008 grids: 7791 beside 6707, axes E, N)
    Area area;
};

// User-defined systems: a systems file (JSON; README, "User-defined
// systems") adds Cassini-Soldner origins on the Bessel datums (or on a datum
// the file gives by its seven parameters to Roma 1940) and transverse
// Mercator grids on any datum after the built-in rows, every front end
// seeing them. A load replaces the rows an earlier one added; it is all or
// nothing: a file with any fault leaves the catalogue as it was. Loading
// happens before conversions start: it is not thread-safe against
// conversions, find_system or systems() in other threads, and a SystemId or
// SystemInfo taken before a load names the row of the catalogue of its time.
// A fault in the file throws SystemsFileError ("FILE:LINE: reason": unknown
// field, unknown datum, latitude out of range, duplicate key, bad number,
// text that is not JSON); a file that cannot be read throws FileFailure.
struct SystemsFileError : Error {
    SystemsFileError(std::string file_, int line_, const std::string& reason);
    std::string file;
    int line;
};
void load_systems(const std::string& path);
// The same from the file's text; `name` stands for the file in messages.
void load_systems_text(std::string_view text, const std::string& name);

// Formulas of a conversion (see "Profiles" above).
enum class Profile : std::uint8_t { Exact, Classic };

// The catalogue, in its fixed order (SystemId::index is the position).
std::span<const SystemInfo> systems();
const SystemInfo& info(SystemId id);

// A key, an alias of the catalogue ("gauss-boaga-ovest", "gb-est",
// "cat-aquila", "monte-mario"), "EPSG:nnnn" or the bare number "3003", or a
// menu letter; case-insensitive, surrounding blanks ignored; nullopt when
// nothing matches.
std::optional<SystemId> find_system(std::string_view name);

// The keys a name that matches nothing may have meant (up to three, nearest
// first: a key or alias it begins, or within a few edits); none when no key
// is near.
std::vector<std::string_view> nearest_systems(std::string_view name);

// find_system's system; throws UnknownSystem, whose reason names the nearest
// keys ("unknown system "gauss-boaga" (did you mean gb-west or gb-east?)").
SystemId system_of(std::string_view name);

// The kind's lower-case name: "geographic", "grid", "cadastral", "mgrs".
std::string_view kind_name(Kind kind);

// Suffixes of the columns of a kind, in coordinate order: geographic
// "lat", "lon", "h"; grid "e", "n", "h", "conv", "k"; cadastral "x", "y",
// "h"; MGRS none (its one column is named by the key alone).
std::span<const std::string_view> column_suffixes(Kind kind);

// The systems named, each once, in the order they are first named
// (gb-west, B and EPSG:3003 are one system).
std::vector<SystemId> distinct_systems(std::span<const SystemId> ids);

// A point in a system's own order and units (see the top of this header).
struct Coordinates {
    double c1 = 0.0, c2 = 0.0, h = 0.0;
};

// The point in `to`. Throws Error for invalid input or an MGRS system.
// convert_full's coord to the last bit; in the exact profile the convergence,
// scale and area a Result carries are not computed: the fast way to one
// system (wgs84 -> utm33-wgs84 through griv.convert on one thread, 17 % less
// processor time: 4.5 against 5.4 s for ten million points, same run).
Coordinates convert(SystemId from, const Coordinates& in, SystemId to,
                    Profile profile = Profile::Exact);

// One system's complete result of a point.
struct Result {
    Coordinates coord;   // NaN for MGRS systems
    double convergence;  // grids: meridian convergence, decimal degrees; else NaN
    double scale;        // grids: point scale factor; else NaN
    std::string mgrs;    // MGRS systems: the reference, empty outside the
                         // encoder's domain; empty for other systems
    bool in_area;        // the point lies in the system's area (SystemInfo::area)
    // The height above a geoid model (m, griv/geoid.hpp): set only by a
    // caller that has one (griv convert --geoid, Python's geoid=); the
    // library's conversions leave it as it was. NaN: none.
    double orthometric = std::numeric_limits<double>::quiet_NaN();
};

// MGRS references carry `digits` digits per coordinate (1 to 5: 10 km to 1 m)
// and name the square that holds the point (truncated, not rounded).
inline constexpr int MGRS_DIGITS_MAX = 5;

// The point in `to`, with convergence and scale (grids) or the reference (MGRS).
Result convert_full(SystemId from, const Coordinates& in, SystemId to,
                    int mgrs_digits = MGRS_DIGITS_MAX, Profile profile = Profile::Exact);

// The point in every system at once, out[i] for systems()[i]; out.size() must
// equal systems().size(). The common work (one pass through the hub) is done
// once: this is the fast way to fill many systems.
void convert_all(SystemId from, const Coordinates& in, std::span<Result> out,
                 int mgrs_digits = MGRS_DIGITS_MAX, Profile profile = Profile::Exact);
std::vector<Result> convert_all(SystemId from, const Coordinates& in,
                                int mgrs_digits = MGRS_DIGITS_MAX,
                                Profile profile = Profile::Exact);

// Only the systems in `wanted`, out[i] for systems()[i] as convert_all fills
// them, bit for bit; the others are left as they were. Only the datums those
// systems need are computed: the fast way to fill a few systems.
void convert_some(SystemId from, const Coordinates& in, std::span<const SystemId> wanted,
                  std::span<Result> out, int mgrs_digits = MGRS_DIGITS_MAX,
                  Profile profile = Profile::Exact);

// The same from an MGRS reference (as from_mgrs reads it): every system at
// the south-west corner of its square; the reference's own system shows the
// reference, cut or padded with zeros to mgrs_digits. `h` is the height of
// the corner on the reference's datum (NaN: none). In the exact profile the
// UTM grid of the reference's own zone and datum shows the corner exactly.
void convert_all(std::string_view mgrs_ref, SystemId mgrs_system, std::span<Result> out,
                 int mgrs_digits = MGRS_DIGITS_MAX, Profile profile = Profile::Exact,
                 double h = 0.0);

// The MGRS reference of a point in `mgrs_system` (mgrs-ed50 or mgrs-wgs84),
// e.g. "33TUJ4172336061" at 5 digits. Throws Error outside the domain.
std::string to_mgrs(SystemId from, const Coordinates& in, SystemId mgrs_system,
                    int digits = MGRS_DIGITS_MAX, Profile profile = Profile::Exact);

// The south-west corner of the square an MGRS reference names, as latitude,
// longitude from Greenwich (decimal degrees) and h = 0 on the reference's
// datum (the ed50 or wgs84 system). Precision 1 to 5 digits per coordinate;
// blanks anywhere and lower-case letters are accepted. Throws Error for an
// unusable reference.
Coordinates from_mgrs(std::string_view ref, SystemId mgrs_system,
                      Profile profile = Profile::Exact);

// The geographic system (Greenwich longitudes) of an MGRS system's datum:
// ed50 for mgrs-ed50, wgs84 for mgrs-wgs84.
SystemId mgrs_datum_system(SystemId mgrs_system);

// The columns a table of results shows: the values of each system, in the
// order of column_suffixes, named "<key>_<suffix>" ("utm33-wgs84_e"); an MGRS
// system's one column, its reference, is named by the key alone. Units:
// "deg" (decimal degrees: latitude, longitude, convergence), "m" (metres),
// "1" (scale factor), "" (MGRS text). Decimals, the ones a text table shows:
// 9 for degrees and the scale factor (about 0.1 mm on the ground), 4 for
// metres, 0 for text.
struct Column {
    enum class Value : std::uint8_t { C1, C2, H, Convergence, Scale, Mgrs, Orthometric };
    std::string name;
    SystemId system;
    Value value;
    std::string_view unit;
    int decimals;
};

// The columns of these systems, each system once (distinct_systems). With
// `orthometric`, each system but MGRS has "<key>_H" (Value::Orthometric, the
// height above a geoid, m, 4 decimals) right after its "<key>_h".
std::vector<Column> columns_of(std::span<const SystemId> ids);
std::vector<Column> columns_of(std::span<const SystemId> ids, bool orthometric);

// A column's number in a Result; NaN for the MGRS text.
double value_of(const Result& r, Column::Value value);

// Whether a point of system `id` lies in the system's area (info(id).area):
// its latitude and Greenwich longitude on the system's datum, bounds
// included. MGRS systems: use the reference's corner through from_mgrs.
// Throws Error as convert does.
bool in_area(SystemId id, const Coordinates& in);

// The system as a PROJ CRS string (PROJ 6 or later, "+type=crs"), derived
// from the catalogue, e.g. for cat-siena
//   +proj=cass +lat_0=43.317535 +lon_0=11.332304... +x_0=0 +y_0=0
//   +a=6377397.155 +rf=299.1528128 +towgs84=... +units=m +no_defs +type=crs
// Axes: longitude, latitude (degrees) for a geographic system, its longitude
// from the system's own meridian (+pm: Monte Mario for roma40-mm, each Bessel
// datum's origin, on Greenwich through Monte Mario's 12°27'08.4" of Roma
// 1940); easting, northing (m) for a grid; for a cadastral system easting Y,
// northing X of the report. The datum is bound to WGS 84 by one +towgs84 set
// (position vector, arc seconds, ppm): the composite of the system's shift
// from Roma 1940 and WGS84's, as close as seven parameters come. Only
// approximate: PROJ's +towgs84 is a linearised rotation reversed by its
// transpose, GRIV's composite of two such sets with their exact inverses is
// not, so the string reproduces the exact profile within a few centimetres
// (per system: README, "PROJ and WKT definitions"); the datum-bound WKT of
// `griv systems --wkt` (built with PROJ) carries the exact shift. Heights are
// ellipsoidal on the datum (PROJ: cs2cs --3d). Throws Error for an MGRS
// system (it names the UTM systems to use) or an unknown id.
std::string proj_string(SystemId id);

}  // namespace griv

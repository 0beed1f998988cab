// Geoid models: the undulation N of a geoid above the ellipsoid, read from a
// grid file the user names or has, and the height above the geoid (the
// orthometric height, "quota s.l.m.") H = h - N of a point whose ellipsoidal
// height h the library gives, and back. Models are not shipped with the
// library.
//
//     #include <griv/geoid.hpp>
//     griv::Geoid egm96(griv::geoid_path("egm96"));        // Debian's proj-data
//     double n = *egm96.undulation(43.3, 11.3);             // 46.6 (m)
//     griv::Geoid italgeo("/data/ITALGEO2005.gtx", "rdn2008");
//     double quota = *italgeo.orthometric(*griv::find_system("rdn2008-utm32"),
//                                         {688000, 4797000, 372.4});
//
// Files
//   PROJ's vertical grids, GTX (".gtx") and GeoTIFF (".tif", ".tiff"), read
//   and interpolated by PROJ (its vgridshift, the same code as
//   `cct +proj=vgridshift +grids=FILE +multiplier=1`): bilinear between the
//   four nodes about the point. The file named is opened, as an absolute
//   path: PROJ's search path is never looked in. A GTX file's header and size
//   are checked first, so that a damaged one is refused with its reason. A
//   GTX grid with a value at every node (EGM96's) is then read whole into
//   memory and interpolated here as vgridshift interpolates it (its weights,
//   its columns round the world; the same undulations to 1e-12 m, held by
//   tests/gridshift), without PROJ's file reads at every point; one with
//   nodes without a value, whose neighbours vgridshift weighs in part,
//   stays PROJ's.
//   The text formats of the national models, read by this library's own
//   strict reader into memory and interpolated bilinearly between the four
//   nodes as vgridshift interpolates (the same weights, in double precision):
//     ESRI ASCII grid (".asc"): ncols, nrows, xllcorner|xllcenter,
//       yllcorner|yllcenter, cellsize, optional NODATA_value, then the rows
//       north to south; with "corner" the nodes are the cells' centres.
//     ISG (".isg", ".gri"): the International Service for the Geoid's text
//       format, version 1 or 2, geodetic coordinates in decimal degrees or
//       "dms" text (ddd°mm'ss"), grid-registered or cell-centred nodes (its
//       node offset), the rows north to south, its nodata value.
//   A node without a value (GTX's -88.8888, a format's nodata) leaves the
//   four cells about it outside the model.
//
// The model's frame
//   The geodetic frame whose latitude and longitude the model is indexed by:
//   a datum key or any system of the catalogue (its datum) among roma40,
//   ed50, wgs84, rdn2008, etrs89. Not given: wgs84 for a file whose name
//   holds "egm" (EGM96, EGM2008), rdn2008 for any other (the Italian national
//   models, ITALGEO2005 and ITALGEO2018, are given on ETRS89/ETRF2000). The
//   point is taken by the library to the frame's geographic system (its
//   seven-parameter shift) and its undulation interpolated there; its
//   ellipsoidal height there, less the undulation, is its height above the
//   geoid, the same whatever system the point came in.
//
// Units and axis order
//   undulation() takes latitude, longitude in decimal degrees on the model's
//   frame (Greenwich, east positive) and returns metres (the geoid above the
//   ellipsoid). orthometric() and ellipsoidal() take a point in a system's
//   own order and units (griv.hpp) and return metres.
//
// Accuracy (tests/gridshift): undulations agree with PROJ's `cct -d 6
// +proj=vgridshift` on the same GTX or GeoTIFF file within 1e-6 m (PROJ keeps
// the values as single precision floats). The model's own accuracy is the
// user's figure: EGM96 (15' grid) is good to about a metre in Italy (its
// undulations over central Italy are 41 to 50 m), IGM's national models
// ITALGEO2005 and ITALGEO2018 to centimetres; see README.md, "Heights".
//
// Threads
//   A Geoid holding a PROJ grid holds one PROJ context and one
//   transformation object, its calls serialised by a lock of its own (one
//   object may be shared, the threads take turns); a text model is read-only
//   and needs no lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "griv/griv.hpp"

namespace griv {

// The model file cannot be read, or is damaged (a FileFailure: the reason
// alone is given to the constructor).
struct GeoidFileError : FileFailure {
    using FileFailure::FileFailure;
};
// The frame given is no datum or system a model can be on.
struct GeoidFrameError : Error {
    using Error::Error;
};

// The file a model's name stands for: "egm96" (any case) is the 15' EGM96 grid
// of PROJ's data (egm96_15.gtx in $PROJ_DATA, $PROJ_LIB, /usr/share/proj or
// /usr/local/share/proj) unless a file of that name exists; any other name is
// the path itself. Throws GeoidFileError when "egm96" is found nowhere.
std::string geoid_path(std::string_view name);

class Geoid {
public:
    // `frame`: a datum key or system (see "The model's frame"); empty:
    // inferred from the file's name. Throws GeoidFileError, GeoidFrameError.
    explicit Geoid(const std::string& path, std::string_view frame = {});
    ~Geoid();
    Geoid(Geoid&&) noexcept;
    Geoid& operator=(Geoid&&) noexcept;

    // The path as given, and as opened (absolute).
    const std::string& path() const;
    const std::string& absolute_path() const;
    // "GTX", "GeoTIFF", "ESRI ASCII", "ISG".
    std::string_view format() const;
    // The frame's datum key and geographic system; whether it was inferred.
    std::string_view frame_datum() const;
    SystemId frame_system() const;
    bool frame_inferred() const;

    // The undulation N (m) at a latitude, longitude (degrees) on the frame;
    // nullopt outside the model. Throws Error for a coordinate not finite.
    std::optional<double> undulation(double lat, double lon) const;

    // The height above the geoid (m) of a point of `system` whose h is its
    // ellipsoidal height on that system's datum; nullopt outside the model.
    // A NaN h gives NaN. Throws Error as griv::convert does (MGRS systems
    // included).
    std::optional<double> orthometric(SystemId system, const Coordinates& p) const;

    // The ellipsoidal height (m) on `system`'s datum of a point of `system`
    // whose h is its height above the geoid: the inverse of orthometric(),
    // to 1e-7 m (H + N on the model's own datum; on another, two passes
    // through the shift and their secant); nullopt outside the model. A NaN
    // h gives NaN.
    std::optional<double> ellipsoidal(SystemId system, const Coordinates& p) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace griv

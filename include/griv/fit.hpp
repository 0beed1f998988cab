// Local fits to control points: a correction of this library's own
// conversion from a source system to a target system, fitted on points
// known in both, as a surveyor uses one to bring a GNSS survey onto
// cadastral coordinates or old Gauss-Boaga sheets onto RDN2008.
//
//     #include <griv/fit.hpp>
//     griv::FitResult f = griv::fit(src, dst, source_points, target_points,
//                                   griv::FitModel::Similarity, griv::VerticalModel::Offset);
//     griv::Coordinates p = f.correction.apply(griv::convert(src, q, dst));
//
// What is fitted
//   Each source point is converted to the target system (griv::convert, exact
//   profile): its "uncorrected" position. The fit takes the uncorrected
//   positions onto the known target positions:
//   - in the target's plane for a grid or cadastral target (easting, northing:
//     a cadastral system's Y, X), about the centroid of the uncorrected points;
//   - in the local tangent plane at that centroid for a geographic target:
//     east, north of each point taken on the ellipsoid (height 0), which is
//     the ellipsoidal orthographic projection of the target datum, its
//     longitudes counted as the target counts them; heights do not move a
//     point in the plane, so lists whose heights count from different
//     surfaces fit alike;
//   - on geocentric coordinates for helmert7 (geographic targets only): the
//     seven parameters about the centroid P of the uncorrected points
//     (Molodensky-Badekas), X' = P + T + (1 + s) R (X - P) with the
//     linearised coordinate-frame rotation R = [1 rz -ry; -rz 1 rx; ry -rx 1]
//     (the convention of the library's own datum shifts), the geocentric X
//     axis in the meridian the target's longitudes count from.
//   Models of the plane, with u the uncorrected position less the centroid:
//     rigid       x' = c + t + R(theta) u              tE, tN (m), rotation (")
//     similarity  x' = c + t + (1 + m) R(theta) u       + scale m (ppm)
//     affine      x' = c + t + A u                       tE, tN, a11 a12 a21 a22
//   theta counts anticlockwise, from east towards north. Vertical models (not
//   with helmert7, which moves heights itself), u as above in metres:
//     offset      h' = h + dH
//     plane       h' = h + dH + slopeE uE + slopeN uN     slopes in ppm (mm/km)
//   Horizontal and vertical are separate adjustments with their own sigma0.
//
// Statistics
//   Least squares with unit weights, solved by Gauss-Newton on Eigen's SVD
//   (a linear model closes in one step). sigma0 = sqrt(v'v / redundancy);
//   a parameter's sd is sigma0 sqrt(Q_ii), Q the cofactor matrix (J'J)^-1.
//   Residuals are known minus fitted, metres, as (dE, dN) in the plane of the
//   fit (tangent plane; for helmert7 the east, north at the centroid) and dH
//   the difference of heights. A point's leave-one-out residual is its known
//   position less the prediction of the same fit made without it (a fit of
//   its own: own centroid, own frame); NaN when the other points cannot carry
//   the model. A point is flagged when its horizontal leave-one-out residual
//   exceeds the tolerance (default 3 sigma0).
//
// Errors (griv::Error)
//   Unmatched or duplicate codes (the command line's reader names them),
//   fewer points than the model needs (rigid, similarity 2; affine, helmert7
//   3; vertical offset 1, plane 3), points closer to each other than 1e-6 of
//   the points' extent ("coincide"), points whose spread across their best
//   line is below 1e-6 of their spread along it ("on one line") for affine,
//   helmert7 and the vertical plane, a height missing where the model needs
//   heights, an MGRS system.
//
// Accuracy (tests/fit): known parameters applied to generated points are
// recovered to 1e-9 relative for every model; the correction applied here and
// the proj_pipeline() string run through PROJ's cct agree within 0.1 um
// (measured 5.6e-8 m at most, cct printing 12 decimals), 20 km about the points.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "griv/griv.hpp"

namespace griv {

enum class FitModel : std::uint8_t { Rigid, Similarity, Affine, Helmert7 };
enum class VerticalModel : std::uint8_t { None, Offset, Plane };

// "rigid", "similarity", "affine", "helmert7"; "none", "offset", "plane".
std::string_view model_name(FitModel m);
std::string_view model_name(VerticalModel m);
// nullopt for an unknown name (lower case).
std::optional<FitModel> fit_model_named(std::string_view name);
std::optional<VerticalModel> vertical_model_named(std::string_view name);

// A fitted correction of the conversion from `from` to `to`: apply() takes
// the library's uncorrected target coordinates (the target's own order and
// units, as convert returns them) to the corrected ones. A NaN height stays
// NaN (the horizontal correction takes it as 0).
struct Correction {
    SystemId from{0}, to{0};
    FitModel model = FitModel::Rigid;
    VerticalModel vertical = VerticalModel::None;
    enum class Frame : std::uint8_t { Plane, Tangent, Geocentric } frame = Frame::Plane;
    // Plane: the centroid's easting, northing (m). Tangent: 0, 0.
    double x0 = 0, y0 = 0;
    // Tangent and Geocentric: the centroid's latitude, longitude (degrees, the
    // target's count) and the target ellipsoid (semi-major axis m, 1/f).
    double lat0 = 0, lon0 = 0, a = 0, rf = 0;
    // Horizontal: x' = x0 + te + a11 u + a12 v, y' = y0 + tn + a21 u + a22 v.
    double te = 0, tn = 0, a11 = 1, a12 = 0, a21 = 0, a22 = 1;
    // Vertical: h' = h + dh + se u + sn v (slopes unitless).
    double dh = 0, se = 0, sn = 0;
    // Geocentric: centroid P, translation T (m), rotations (rad), scale (unitless).
    double px = 0, py = 0, pz = 0, tx = 0, ty = 0, tz = 0, rx = 0, ry = 0, rz = 0, s = 0;

    Coordinates apply(const Coordinates& uncorrected) const;
    // The same correction as a PROJ pipeline for cct (affine steps; ortho for
    // the tangent plane; molobadekas for helmert7): input and output are
    // easting, northing, height (a cadastral system's Y, X, h) for a plane
    // target, longitude, latitude, height (degrees, the target's count) for
    // a geographic one.
    std::string proj_pipeline() const;
};

struct ControlPoint {
    std::string code;
    Coordinates coord;  // the system's own order and units; h NaN: none
};

struct FitParameter {
    std::string name;  // tE, tN, rotation, scale, a11.., tX.., rX.., dH, slopeE, slopeN
    double value, sd;  // sd NaN without redundancy
    std::string unit;  // "m", "arcsec", "ppm", "1"
};

struct PointResidual {
    std::string code;
    Coordinates known;  // the target list's coordinates of the point
    double e, n;     // the point's known position in the fit's plane (m): target
                     // easting, northing, or the tangent plane's east, north
    double de, dn, dh;              // known minus fitted, m (dh NaN without vertical)
    double loo_de, loo_dn, loo_dh;  // known minus the fit without the point
    bool flagged;
};

struct FitResult {
    Correction correction;
    std::vector<FitParameter> parameters;  // horizontal (or helmert7), then vertical
    double sigma0;       // horizontal (helmert7: 3D); NaN without redundancy
    int redundancy;      // observations less parameters
    double vertical_sigma0;
    int vertical_redundancy;  // 0 without a vertical model
    double tolerance;         // m; the horizontal leave-one-out limit used for flags
    std::vector<PointResidual> points;  // in the order of `target`
    // Horizontal residual sqrt(de^2 + dn^2): RMS and maximum; the same of the
    // leave-one-out residuals (over the points that have one); dH likewise.
    double rms, max, loo_rms, loo_max, rms_h, max_h;
};

// Fits `model` (and `vertical`) to the pairs source[i] (in `from`) ->
// target[i] (in `to`), matched by position. tolerance <= 0 or NaN: 3 sigma0.
// Throws Error (see "Errors" above).
FitResult fit(SystemId from, SystemId to, std::span<const ControlPoint> source,
              std::span<const ControlPoint> target, FitModel model,
              VerticalModel vertical = VerticalModel::None, double tolerance = 0.0);

// JSON: the fit as `griv fit -o` writes it, and the correction read back.
std::string to_json(const FitResult& fit);
// Throws Error naming what is missing or malformed.
Correction correction_from_json(std::string_view json);

}  // namespace griv

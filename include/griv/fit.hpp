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
// Solving
//   Linear models (similarity, affine, the vertical ones) are linear least
//   squares, solved directly (Eigen's column-pivoting Householder QR) on
//   centred coordinates scaled by their RMS distance from the centroid, the
//   observations being the displacements known minus uncorrected (cm to m):
//   no iteration, no rounding of coordinates in millions of metres. The
//   similarity is solved as x' = c + t + [1+p -q; q 1+p] u, then
//   rotation = atan2(q, 1+p), scale = |(1+p, q)| - 1. Rigid and helmert7 are
//   solved by Gauss-Newton from the similarity's (rigid) or zero (helmert7)
//   start, on the same scaled coordinates; a step stops the iteration when
//   every parameter moves by less than 1e-6 of its standard deviation or
//   8 ulp of the coordinates' size, and fifty steps without it are an error
//   ("does not converge"), never a silent result.
//
// Statistics
//   Least squares with unit weights within each adjustment. sigma0 =
//   sqrt(v'v / redundancy); a parameter's sd is sigma0 sqrt(Q_ii), Q the
//   cofactor matrix (J'J)^-1 (rotation and scale of a similarity: Q taken
//   through their derivatives). `correlations` is Q_ij / sqrt(Q_ii Q_jj),
//   horizontal and vertical parameters uncorrelated.
//   Residuals are known minus fitted, metres, as (dE, dN) in the plane of the
//   fit (tangent plane; for helmert7 the east, north at the centroid) and dH
//   the difference of heights. A point's leave-one-out residual is its known
//   position less the prediction of the same model fitted without it in the
//   same frame (centroid, tangent plane): for linear models by the closed
//   form (I - H_ii)^-1 v_i, H_ii the block of the hat matrix of the point's
//   observations; for rigid and helmert7 by a refit (Gauss-Newton from the
//   whole fit's parameters), whose non-convergence is an error naming the
//   point. NaN only when the other points cannot determine the model (the
//   point's leverage 1, a redundancy of 0). A point is flagged when its
//   horizontal leave-one-out residual exceeds the tolerance (default 3 sigma0).
//   Global test: sigma0 against the a priori sigma (given, or the data's own
//   sigma0, when the test is passed by construction): T = r sigma0^2 / sigma^2
//   is chi-square with r degrees of freedom; passed when T <= its 95 %
//   quantile. Baarda's data snooping: w = v / (sigma sqrt(Qvv_ii)) for every
//   observation (Qvv = I - H), each against the normal quantile of
//   1 - alpha / 2 (alpha 0.001: 3.29); the largest |w| of an adjustment, when
//   beyond it, marks its point as the outlier. Points left out (check points)
//   take no part in the fit: their residuals are against it, their
//   leave-one-out residuals the same, their w NaN.
//   Rotation: the similarity's and rigid's rotation counts anticlockwise,
//   from east towards north (a positive rotation turns east into north);
//   helmert7's rX, rY, rZ follow the coordinate-frame convention (PROJ's
//   +convention=coordinate_frame): R = [1 rZ -rY; -rZ 1 rX; rY -rX 1].
//   Statistical quantiles: fit/statistics.hpp.

// Errors (griv::Error)
//   Unmatched or duplicate codes (the command line's reader names them),
//   fewer points than the model needs (rigid, similarity 2; affine, helmert7
//   3; vertical offset 1, plane 3), points closer to each other than 1e-6 of
//   the points' extent ("coincide"), points whose spread across their best
//   line is below 1e-6 of their spread along it ("on one line") for affine,
//   helmert7 and the vertical plane, a height missing where the model needs
//   heights, an MGRS system, a Gauss-Newton fit (or leave-one-out refit)
//   that does not converge.
//
// Accuracy (tests/fit, python/tests/test_fit_surveys.py): known parameters
// applied to generated points are recovered to 1e-9 relative for every
// model; on survey-sized data (10-30 points over 5, 30, 100 km, Gauss-Boaga,
// UTM and cadastral targets, ppm and arcsecond corrections, 1-2 cm noise)
// parameters, sd, sigma0, the global test and the w-tests agree with NumPy's
// least squares to 1e-9 relative (or the 1e-9 m rounding of the
// coordinates), leave-one-out with NumPy's refits within 1e-9 m; the correction applied here and
// the proj_pipeline() string run through PROJ's cct agree within 0.1 um
// (measured 5.6e-8 m at most, cct printing 12 decimals), 20 km about the points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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
    bool check = false;  // left out of the fit (FitSettings::check)
    // Baarda's w of the point's observations: E, N and H (helmert7: X, Y, Z
    // geocentric); NaN for a check point or without redundancy.
    double w1 = std::numeric_limits<double>::quiet_NaN(),
           w2 = std::numeric_limits<double>::quiet_NaN(),
           w3 = std::numeric_limits<double>::quiet_NaN();
    bool outlier = false;  // its largest |w| is its adjustment's largest, beyond w_critical
};

// The global test of one adjustment (see "Statistics").
struct GlobalTest {
    double apriori = std::numeric_limits<double>::quiet_NaN();  // sigma a priori, m
    bool apriori_given = false;                                 // false: the data's own
    double statistic = std::numeric_limits<double>::quiet_NaN();  // r sigma0^2 / apriori^2
    double critical = std::numeric_limits<double>::quiet_NaN();   // chi-square 95 %, r dof
    bool made = false;                                            // redundancy > 0
    bool passed = false;                                          // statistic <= critical
};

// What a fit takes beyond its models.
struct FitSettings {
    double tolerance = 0.0;  // m; <= 0 or NaN: 3 sigma0
    // A priori standard deviation (m) of each horizontal coordinate (E, N;
    // helmert7: X, Y, Z) and of a height; <= 0 or NaN: the data's sigma0.
    double sigma = 0.0, vertical_sigma = 0.0;
    double alpha = 0.001;  // significance of one w-test
    std::vector<std::string> check;  // codes left out of the fit: check points
    // Called now and then while leave-one-out refits run (rigid, helmert7):
    // refits done of total.
    std::function<void(std::size_t done, std::size_t total)> progress;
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
    // Over the fitted points (check points aside).
    double rms, max, loo_rms, loo_max, rms_h, max_h;
    GlobalTest global, vertical_global;
    double alpha = 0.001, w_critical = 0;  // the w-tests' significance and limit
    // Correlations of `parameters`, row-major, parameters.size() squared.
    std::vector<double> correlations;
    int iterations = 0;  // Gauss-Newton steps of the whole fit (0: solved directly)
};

// Fits `model` (and `vertical`) to the pairs source[i] (in `from`) ->
// target[i] (in `to`), matched by position. tolerance <= 0 or NaN: 3 sigma0.
// Throws Error (see "Errors" above).
FitResult fit(SystemId from, SystemId to, std::span<const ControlPoint> source,
              std::span<const ControlPoint> target, FitModel model,
              VerticalModel vertical = VerticalModel::None, double tolerance = 0.0);
FitResult fit(SystemId from, SystemId to, std::span<const ControlPoint> source,
              std::span<const ControlPoint> target, FitModel model, VerticalModel vertical,
              const FitSettings& settings);

// JSON: the fit as `griv fit -o` writes it, and the correction read back.
std::string to_json(const FitResult& fit);
// Throws Error naming what is missing or malformed.
Correction correction_from_json(std::string_view json);

// The fit for the eye and for handing in. Pure text, no I/O; '.' as the
// decimal point whatever the C locale; UTF-8.
enum class ReportLanguage : std::uint8_t { English, Italian };
// "en", "it"; nullopt for anything else.
std::optional<ReportLanguage> report_language_named(std::string_view name);
// The plain-text report (griv fit's standard output): models, centroid,
// parameters with their sd, sigma0 and redundancy, the global test at 95 %,
// Baarda's w-tests, the residual table with its RMS and maximum.
std::string fit_report_text(const FitResult& fit, ReportLanguage lang);
// A whole HTML page (no outside resources) that prints cleanly on A4: the
// same content, the parameters' correlations and fit_residuals_svg inline.
std::string fit_report_html(const FitResult& fit, ReportLanguage lang);
// The residuals as an SVG picture (800 x 640 px): the points in the fit's
// plane (east right, north up) with a grid of its coordinates, each
// residual an arrow scaled up by a stated round factor, a scale bar of the
// residuals and one of the map, flagged points in red, the others in blue,
// height residuals as green bars at the arrows' scale; labels in `lang`.
std::string fit_residuals_svg(const FitResult& fit, ReportLanguage lang = ReportLanguage::English);
// GeoJSON: one Point feature a control point at its known position (WGS84
// longitude, latitude), with code, de, dn, dh, horizontal residual, azimuth
// (degrees clockwise from the fit's north), the leave-one-out residuals, the
// flag, the check point's mark, the w-tests (w1, w2, w3: E, N, H; helmert7
// X, Y, Z) and the outlier's mark as properties.
std::string fit_residuals_geojson(const FitResult& fit);

}  // namespace griv

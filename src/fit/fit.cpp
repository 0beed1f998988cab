// Least-squares fits of a correction to control points (griv/fit.hpp).
#include "griv/fit.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>

#include "chains/catalogue.hpp"
#include "fit/statistics.hpp"
#include "geodesy/geocentric.hpp"

namespace griv {
namespace {

// NaN stands for a value that does not exist: a point without a height, sigma0 without redundancy,
// a leave-one-out the other points cannot determine. It passes through sums unchanged and compares
// false, so the code below tests with isnan or isfinite before it accumulates or flags.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DEG = std::numbers::pi / 180.0;
// Corrections hold rotations in radians and scale as a plain ratio; ARCSEC and PPM serve to divide
// these for reports and for PROJ's parameters. A rotation of 4.848e-6 rad comes out as about 1
// arcsecond, a scale of 2e-6 as 2 ppm.
constexpr double ARCSEC = DEG / 3600.0;
constexpr double PPM = 1e-6;
// Two points closer than this share of the points' extent coincide; points
// whose spread across their best line is below it lie on one line.
constexpr double DEGENERATE = 1e-6;

using Eigen::MatrixXd;
using Eigen::VectorXd;

// ---------------------------------------------------------------- frames

// East, north, up at (lat0, lon0) on the correction's ellipsoid.
struct Enu {
    double se, ce, sn, cn;  // sin, cos of longitude and latitude
    Enu(double lat0, double lon0)
        : se(std::sin(lon0 * DEG)), ce(std::cos(lon0 * DEG)), sn(std::sin(lat0 * DEG)),
          cn(std::cos(lat0 * DEG)) {}
    // Rotates a geocentric difference, not a position, so the caller subtracts the origin first.
    // At latitude 0, longitude 0 (se = sn = 0, ce = cn = 1) this gives e = dy, n = dz, u = dx.
    void to_local(double dx, double dy, double dz, double& e, double& n, double& u) const {
        e = -se * dx + ce * dy;
        n = -sn * ce * dx - sn * se * dy + cn * dz;
        u = cn * ce * dx + cn * se * dy + sn * dz;
    }
    // The matrix of to_local is orthonormal, so its inverse is its transpose: the coefficients are
    // the same with rows and columns swapped. A sign changed in one of the two must be changed in
    // the other.
    void to_global(double e, double n, double u, double& dx, double& dy, double& dz) const {
        dx = -se * e - sn * ce * n + cn * ce * u;
        dy = ce * e - sn * se * n + cn * se * u;
        dz = cn * n + sn * u;
    }
};

// Decides the frame in frame_of(): these kinds are fitted directly on easting and northing in
// metres, the others through geocentric coordinates.
bool planar(Kind k) { return k == Kind::Grid || k == Kind::Cadastral; }

// Easting, northing of a plane system's coordinates, and back.
void plane_of(Kind k, const Coordinates& c, double& e, double& n) {
    // Cadastral coordinates carry the northing in c1 and the easting in c2, the reverse of a grid.
    // The matrix terms assume easting first, so coordinates_of() must undo exactly this swap.
    if (k == Kind::Cadastral)
        e = c.c2, n = c.c1;
    else
        e = c.c1, n = c.c2;
}
Coordinates coordinates_of(Kind k, double e, double n, double h) {
    return k == Kind::Cadastral ? Coordinates{n, e, h} : Coordinates{e, n, h};
}

// The geocentric position of a geographic point (degrees; NaN height as 0).
void geocentric_of(const Geocentric& g, const Coordinates& c, double& X, double& Y, double& Z) {
    // Coordinates hold latitude in c1 and longitude in c2, in degrees, while Geocentric takes
    // longitude first and radians; both are turned round here.
    g.forward(c.c2 * DEG, c.c1 * DEG, std::isnan(c.h) ? 0.0 : c.h, X, Y, Z);
}
Coordinates geographic_of(const Geocentric& g, double X, double Y, double Z, bool no_height) {
    double lam = 0, phi = 0, h = 0;
    g.reverse(X, Y, Z, lam, phi, h);
    return {phi / DEG, lam / DEG, no_height ? NaN : h};
}

// Indexes the catalogue without a bounds check; fit() tests both system indices before its first
// call.
Kind kind_of(SystemId id) { return CATALOGUE().rows[id.index].kind; }

// A point's position in a correction's frame: plane easting, northing less
// the centroid and height; tangent east, north, up; geocentric X, Y, Z less P.
struct Local {
    // In the plane and tangent frames z is the height as given, neither centred nor replaced, so
    // it may be NaN there. In the geocentric frame it is a coordinate like x and y.
    double x, y, z;
};

// Raw and known points must both go through here with the same correction, because the fit works
// on the difference of the two results. frame_of() has to have set the frame and its origin
// before.
Local local_of(const Correction& c, const Coordinates& p) {
    switch (c.frame) {
    case Correction::Frame::Plane: {
        double e = 0, n = 0;
        plane_of(kind_of(c.to), p, e, n);
        return {e - c.x0, n - c.y0, p.h};
    }
    case Correction::Frame::Tangent: {
        // East, north of the point on the ellipsoid: heights, which the two
        // lists may count from different surfaces, do not move it.
        const Geocentric g(c.a, 1.0 / c.rf);
        // The u received from to_local is the drop of the ellipsoid below the tangent plane, not a
        // height, and is left unused here.
        double X = 0, Y = 0, Z = 0, X0 = 0, Y0 = 0, Z0 = 0, u = 0;
        geocentric_of(g, {p.c1, p.c2, 0.0}, X, Y, Z);
        g.forward(c.lon0 * DEG, c.lat0 * DEG, 0.0, X0, Y0, Z0);
        Local l{};
        Enu(c.lat0, c.lon0).to_local(X - X0, Y - Y0, Z - Z0, l.x, l.y, u);
        l.z = p.h;
        return l;
    }
    case Correction::Frame::Geocentric: {
        const Geocentric g(c.a, 1.0 / c.rf);
        double X = 0, Y = 0, Z = 0;
        geocentric_of(g, p, X, Y, Z);
        return {X - c.px, Y - c.py, Z - c.pz};
    }
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- names

std::string_view model_name(FitModel m) {
    // The names returned are string literals, which end in a null character; solve_horizontal()
    // relies on that when it passes data() on as a C string.
    switch (m) {
    case FitModel::Rigid: return "rigid";
    case FitModel::Similarity: return "similarity";
    case FitModel::Affine: return "affine";
    case FitModel::Helmert7: return "helmert7";
    }
    return "";
}

std::string_view model_name(VerticalModel m) {
    switch (m) {
    case VerticalModel::None: return "none";
    case VerticalModel::Offset: return "offset";
    case VerticalModel::Plane: return "plane";
    }
    return "";
}

// Compares with model_name() rather than with a second list of strings, so reading and writing a
// name cannot drift apart. The match is exact, case included; an unknown name gives nullopt, not
// an error. A new model must be added to this list as well as to the switch.
std::optional<FitModel> fit_model_named(std::string_view name) {
    for (FitModel m : {FitModel::Rigid, FitModel::Similarity, FitModel::Affine, FitModel::Helmert7})
        if (model_name(m) == name) return m;
    return std::nullopt;
}

std::optional<VerticalModel> vertical_model_named(std::string_view name) {
    for (VerticalModel m : {VerticalModel::None, VerticalModel::Offset, VerticalModel::Plane})
        if (model_name(m) == name) return m;
    return std::nullopt;
}

// ---------------------------------------------------------------- apply

Coordinates Correction::apply(const Coordinates& p) const {
    // Noted before the computation, since the geocentric path has to put 0 in place of a missing
    // height and could not tell afterwards. In the plane case a NaN height needs no care: it stays
    // NaN through the sum.
    const bool no_height = std::isnan(p.h);
    switch (frame) {
    case Frame::Plane: {
        double e = 0, n = 0;
        plane_of(kind_of(to), p, e, n);
        // The matrix acts on offsets from the centroid, which is added back with the translation.
        // With x0 = 1000, te = 2, a11 = 1.00001, a12 = 0 and an easting of 1500, u is 500 and e2
        // is 1000 + 2 + 500.005 = 1502.005.
        const double u = e - x0, v = n - y0;
        const double e2 = x0 + te + a11 * u + a12 * v;
        const double n2 = y0 + tn + a21 * u + a22 * v;
        const double h2 = p.h + dh + se * u + sn * v;
        return coordinates_of(kind_of(to), e2, n2, h2);
    }
    case Frame::Tangent: {
        // East, north of the point on the ellipsoid in the tangent plane (the
        // ellipsoidal orthographic projection), moved there, and back to the
        // ellipsoid along the plane's normal; the height corrected on its own.
        const Geocentric g(a, 1.0 / rf);
        const Enu enu(lat0, lon0);
        double X = 0, Y = 0, Z = 0, X0 = 0, Y0 = 0, Z0 = 0, e = 0, n = 0, u = 0;
        geocentric_of(g, {p.c1, p.c2, 0.0}, X, Y, Z);
        g.forward(lon0 * DEG, lat0 * DEG, 0.0, X0, Y0, Z0);
        // u, the original point's offset along the plane's normal, is kept as the starting value
        // for the search below; a small correction leaves the moved point close to that offset.
        enu.to_local(X - X0, Y - Y0, Z - Z0, e, n, u);
        const double e2 = te + a11 * e + a12 * n;
        const double n2 = tn + a21 * e + a22 * n;
        Coordinates q{};
        // Looks for the u at which the point (e2, n2, u) lies on the ellipsoid, that is, has
        // ellipsoidal height zero. It ends once the height is under 1e-10 m, with 20 rounds as the
        // upper bound.
        for (int it = 0; it < 20; ++it) {
            double dx = 0, dy = 0, dz = 0;
            enu.to_global(e2, n2, u, dx, dy, dz);
            q = geographic_of(g, X0 + dx, Y0 + dy, Z0 + dz, false);
            // Up the plane's normal by the height above the ellipsoid, over
            // the cosine between the normal and the ellipsoid's.
            const Enu here(q.c1, q.c2);
            const double cosine = here.cn * enu.cn * (here.ce * enu.ce + here.se * enu.se) +
                                  here.sn * enu.sn;
            // With q.h = 2 m and a cosine of 0.8, u goes down by 2.5 m. The ellipsoid is curved,
            // so one such step is not exact and the point is computed again.
            u -= q.h / cosine;
            if (std::fabs(q.h) < 1e-10) break;
        }
        // q.h held what was left of the search and is overwritten here. The slopes multiply e and
        // n from before the move, as the vertical design in fit() is built on the raw positions;
        // using e2 and n2 would not match the fitted slopes.
        q.h = no_height ? NaN : p.h + dh + se * e + sn * n;
        return q;
    }
    case Frame::Geocentric: {
        const Geocentric g(a, 1.0 / rf);
        double X = 0, Y = 0, Z = 0;
        geocentric_of(g, p, X, Y, Z);
        // Rotations are small-angle terms about P, not about the Earth's centre, with the signs of
        // the coordinate-frame convention: a positive rz adds rz * dy to X. With rz = 1e-5 and dy
        // = 1000 m that is 0.01 m. The helmert7 model in solve_horizontal() predicts the same
        // expression, and the two must change together.
        const double dx = X - px, dy = Y - py, dz = Z - pz;
        const double k = 1.0 + s;
        const double X2 = px + tx + k * (dx + rz * dy - ry * dz);
        const double Y2 = py + ty + k * (-rz * dx + dy + rx * dz);
        const double Z2 = pz + tz + k * (ry * dx - rx * dy + dz);
        return geographic_of(g, X2, Y2, Z2, no_height);
    }
    }
    return p;
}

// Writes the same steps as apply() in PROJ's terms. The input order is easting or longitude first,
// unlike Coordinates, where geographic and cadastral systems have the northward value in c1.
// Angles go in and out in degrees.
std::string Correction::proj_pipeline() const {
    char b[1024];
    auto num = [](double v) {  // "%.17g" of the C locale, whatever the locale
        char t[40];
        // Seventeen significant digits bring a double back exactly when read. The test against 0.0
        // turns a negative zero into a plain one, so that -x0 with x0 = 0 is not written as "-0".
        const auto r =
            std::to_chars(t, t + sizeof t, v == 0.0 ? 0.0 : v, std::chars_format::general, 17);
        return std::string(t, r.ptr);
    };
    const std::string ell = "+a=" + num(a) + " +rf=" + num(rf);
    // The third row of the matrix carries the height: the offset dh, the slopes se and sn times
    // the incoming easting and northing, and the height itself with factor 1.
    auto affine = [&](double xoff, double yoff) {
        return "+proj=affine +xoff=" + num(xoff) + " +yoff=" + num(yoff) + " +zoff=" + num(dh) +
               " +s11=" + num(a11) + " +s12=" + num(a12) + " +s21=" + num(a21) +
               " +s22=" + num(a22) + " +s31=" + num(se) + " +s32=" + num(sn) + " +s33=1";
    };
    std::string p = "+proj=pipeline";
    switch (frame) {
    case Frame::Plane:
        // The first step moves the origin to the centroid and the second applies the matrix and
        // adds the centroid back with the translation. Merging them would make the slopes act on
        // full coordinates instead of centred ones.
        p += " +step +proj=affine +xoff=" + num(-x0) + " +yoff=" + num(-y0);
        p += " +step " + affine(x0 + te, y0 + tn);
        break;
    case Frame::Tangent:
        // The ellipsoidal orthographic projection gives the tangent plane's
        // east, north of the point on the ellipsoid, and keeps the height.
        std::snprintf(b, sizeof b, "+proj=ortho +lat_0=%s +lon_0=%s +x_0=0 +y_0=0 %s",
                      num(lat0).c_str(), num(lon0).c_str(), ell.c_str());
        p += " +step +proj=unitconvert +xy_in=deg +xy_out=rad +step ";
        p += b;
        p += " +step " + affine(te, tn);
        p += " +step +inv ";
        p += b;
        p += " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        break;
    case Frame::Geocentric:
        p += " +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart " + ell;
        // PROJ reads these rotations in arcseconds and the scale in ppm, hence the divisions. The
        // convention has to be named: with position_vector the same numbers would rotate the other
        // way.
        p += " +step +proj=molobadekas +x=" + num(tx) + " +y=" + num(ty) + " +z=" + num(tz) +
             " +rx=" + num(rx / ARCSEC) + " +ry=" + num(ry / ARCSEC) + " +rz=" + num(rz / ARCSEC) +
             " +s=" + num(s / PPM) + " +px=" + num(px) + " +py=" + num(py) + " +pz=" + num(pz) +
             " +convention=coordinate_frame";
        p += " +step +inv +proj=cart " + ell + " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        break;
    }
    return p;
}

// ---------------------------------------------------------------- solving

namespace {

// An adjustment solved: parameters in their own units, residuals of the
// observations (observed less predicted), the cofactor matrix, and the rows
// b_r of the hat matrix H = B B' (B the thin Q of the design's QR).
struct Solution {
    VectorXd p, v;
    MatrixXd Q, B;
    int redundancy = 0;
    // Stays NaN when there are as many observations as parameters, since the residuals then say
    // nothing about precision. The standard deviations derived from it become NaN too.
    double sigma0 = NaN;
    // Stays 0 for the linear models, which are solved in one go.
    int iterations = 0;
};

[[noreturn]] void singular(const char* what) {
    throw Error(std::string("griv: the points do not determine the ") + what +
                " model (its normal equations are singular)");
}

// QR of a design in scaled parameters; throws where it is rank-deficient.
Eigen::ColPivHouseholderQR<MatrixXd> factor(const MatrixXd& A, const char* what) {
    Eigen::ColPivHouseholderQR<MatrixXd> qr(A);
    // The threshold is relative to the largest pivot. It can tell a degenerate design from a sound
    // one because the callers divide positions by their RMS distance, which gives the columns
    // comparable sizes.
    qr.setThreshold(1e-10);
    if (qr.rank() < A.cols()) singular(what);
    return qr;
}

// The scaled cofactor matrix (A'A)^-1 = P R^-1 R^-T P' of a QR.
MatrixXd cofactors(const Eigen::ColPivHouseholderQR<MatrixXd>& qr) {
    const Eigen::Index np = qr.cols();
    // matrixR() also stores the Householder vectors below the diagonal, so the upper triangle has
    // to be cut out before it is inverted. Working from R avoids forming A'A, which would square
    // the condition number.
    const MatrixXd R = qr.matrixR().topLeftCorner(np, np).triangularView<Eigen::Upper>();
    const MatrixXd Rinv =
        R.triangularView<Eigen::Upper>().solve(MatrixXd::Identity(np, np));
    const auto& P = qr.colsPermutation();
    return P * (Rinv * Rinv.transpose()) * P.transpose();
}

// Fills the solution's statistics from its design's QR and residuals, and
// takes the parameters and cofactors from scaled to their own units.
void finish(Solution& s, const Eigen::ColPivHouseholderQR<MatrixXd>& qr, const VectorXd& ps,
            const VectorXd& scale) {
    // s.v must be set before the call, as sigma0 is computed from it. Example of the count: 5
    // points under a similarity give 10 observations for 4 parameters, so a redundancy of 6.
    const Eigen::Index m = qr.rows(), np = qr.cols();
    // Multiplying by an m by np identity yields the first np columns of Q without building the
    // full m by m matrix. Row r of B squared and summed is the diagonal term of the hat matrix for
    // observation r, used by the w-tests and the leave-one-out.
    s.B = qr.householderQ() * MatrixXd::Identity(m, np);
    s.Q = scale.asDiagonal() * cofactors(qr) * scale.asDiagonal();
    s.p = ps.cwiseProduct(scale);
    s.redundancy = static_cast<int>(m - np);
    s.sigma0 = s.redundancy > 0 ? std::sqrt(s.v.squaredNorm() / s.redundancy) : NaN;
}

// Linear least squares: observations d = A ps, parameters ps * scale.
Solution solve_linear(const MatrixXd& A, const VectorXd& d, const VectorXd& scale,
                      const char* what) {
    const auto qr = factor(A, what);
    const VectorXd ps = qr.solve(d);
    Solution s;
    s.v = d - A * ps;
    finish(s, qr, ps, scale);
    return s;
}

// A model nonlinear in its scaled parameters: predictions and Jacobian.
using Eval = std::function<void(const VectorXd& ps, VectorXd& pred, MatrixXd& J)>;

constexpr int MAX_STEPS = 50;
constexpr double EPS = std::numeric_limits<double>::epsilon();

// Whether a Gauss-Newton step is below the parameters' precision (1e-6 of
// their sd) or the rounding of coordinates of `size` metres (8 ulp): steps,
// sd in scaled units (metres at the coordinates' RMS distance).
bool converged(const VectorXd& step, const VectorXd& sd, double size) {
    // The comparison is negated so that a NaN step counts as not converged. A non-finite sd
    // contributes 0, which leaves the rounding limit: for coordinates of 5,000,000 m, 8 ulp is
    // about 8.9e-9 m.
    for (Eigen::Index j = 0; j < step.size(); ++j) {
        const double limit = std::max(std::isfinite(sd(j)) ? 1e-6 * sd(j) : 0.0, 8 * EPS * size);
        if (!(std::fabs(step(j)) <= limit)) return false;
    }
    return true;
}

[[noreturn]] void no_convergence(const char* what, const std::string& where) {
    throw Error(std::string("griv: the ") + what + " fit does not converge" + where + " (" +
                std::to_string(MAX_STEPS) + " Gauss-Newton steps)");
}

// Gauss-Newton from ps0 on observations d; `size` the coordinates' size (m).
Solution solve_gauss_newton(const Eval& eval, VectorXd ps, const VectorXd& d,
                            const VectorXd& scale, double size, const char* what) {
    const Eigen::Index m = d.size(), np = ps.size();
    VectorXd pred(m);
    MatrixXd J(m, np);
    for (int it = 0; it < MAX_STEPS; ++it) {
        // The evaluators write just the non-zero terms of the Jacobian, so both arrays are cleared
        // before a call; otherwise entries from earlier use could remain.
        pred.setZero();
        J.setZero();
        eval(ps, pred, J);
        const VectorXd r = d - pred;
        const auto qr = factor(J, what);
        const VectorXd step = qr.solve(r);
        ps += step;
        // Uses the residuals expected after the step, not those before it, so that a poor starting
        // point does not inflate the sd and end the iteration early. Without redundancy s2 is 0
        // and the rounding limit alone decides.
        const double s2 = m > np ? (r - J * step).squaredNorm() / static_cast<double>(m - np) : 0;
        const VectorXd sd = (cofactors(qr).diagonal() * s2).cwiseSqrt();
        if (converged(step, sd, size)) {
            // The step has already been added to ps, so the residuals and the Jacobian in hand
            // belong to the previous parameters. They are computed again for the statistics to
            // match the parameters returned.
            pred.setZero();
            J.setZero();
            eval(ps, pred, J);
            Solution s;
            s.v = d - pred;
            finish(s, factor(J, what), ps, scale);
            s.iterations = it + 1;
            return s;
        }
    }
    no_convergence(what, "");
}

// The refit without the observations `rows` by Gauss-Newton from the whole
// fit's scaled parameters ps: the first step from the whole fit's normal
// equations less the point's, then steps of the others' own until one is
// below the stop test. Returns the refit's predictions of `rows`.
VectorXd refit_without(const Eval& eval, const VectorXd& ps_all, const VectorXd& d,
                       const MatrixXd& J_all, const VectorXd& g_all, const MatrixXd& N_all,
                       Eigen::Index first, Eigen::Index count, double size, const char* what,
                       const std::string& code) {
    const Eigen::Index m = d.size(), np = ps_all.size();
    const MatrixXd Ji = J_all.middleRows(first, count);
    VectorXd ps = ps_all;
    VectorXd pred(m);
    MatrixXd J(m, np);
    // Taking the point's share Ji'Ji off the normal matrix equals building it from the other
    // points, without going through them again. g_all has had the same share removed by the
    // caller.
    const MatrixXd N1 = N_all - Ji.transpose() * Ji;
    // g_all: J'r of the whole fit less the point's share.
    VectorXd step = Eigen::LDLT<MatrixXd>(N1).solve(g_all);
    for (int it = 0; it < MAX_STEPS; ++it) {
        ps += step;
        pred.setZero();
        J.setZero();
        eval(ps, pred, J);
        VectorXd r = d - pred;
        // Clearing a point's rows removes it as surely as deleting them: zero rows add nothing to
        // J'J, J'r or the sum of squares. The matrix keeps its size, which is why count is
        // subtracted in the degrees of freedom.
        r.segment(first, count).setZero();
        J.middleRows(first, count).setZero();
        const MatrixXd N = J.transpose() * J;
        const Eigen::LDLT<MatrixXd> ldlt(N);
        if (ldlt.info() != Eigen::Success) singular(what);
        step = ldlt.solve(J.transpose() * r);
        const double dof = static_cast<double>(m - count - np);
        const double s2 = dof > 0 ? (r - J * step).squaredNorm() / dof : 0;
        const VectorXd sd = (ldlt.solve(MatrixXd::Identity(np, np)).diagonal() * s2).cwiseSqrt();
        if (converged(step, sd, size)) {
            // Here the last step is still pending, unlike in solve_gauss_newton(), where it is
            // added before the test. The final evaluation covers the whole set, the left-out point
            // included, since its prediction is what is wanted.
            ps += step;
            pred.setZero();
            J.setZero();
            eval(ps, pred, J);
            return pred.segment(first, count);
        }
    }
    no_convergence(what, " without point " + code);
}

struct Pair {
    // Points into the caller's target list, which must outlive the pair. The text is copied when a
    // PointResidual is made, so the result does not depend on that list.
    const std::string* code;
    Coordinates known, raw;  // target coordinates: known, and converted from the source
};

// What is fitted: the conversion corrected and the models asked for.
struct Request {
    SystemId from, to;
    FitModel model;
    VerticalModel vertical;
};

// The fewest points whose observations cover the parameters. At two observations a point, 2 points
// give 4 for a rigid's 3 or a similarity's 4, and 3 points give 6 for an affine's 6; helmert7 gets
// 9 for its 7.
int needed(FitModel m) { return m == FitModel::Rigid || m == FitModel::Similarity ? 2 : 3; }
int needed(VerticalModel m) {
    return m == VerticalModel::None ? 0 : m == VerticalModel::Offset ? 1 : 3;
}

std::string codes_of(std::span<const Pair> pairs, std::span<const std::size_t> which) {
    std::string s;
    for (std::size_t i = 0; i < which.size(); ++i) {
        // Joins the last code with "and" and the earlier ones with commas: three codes read "A, B
        // and C", two read "A and B".
        if (i > 0) s += i + 1 == which.size() ? " and " : ", ";
        s += *pairs[which[i]].code;
    }
    return s;
}

// The frame of a correction from the raw positions: centroid and ellipsoid.
Correction frame_of(const Request& sp, std::span<const Pair> pairs) {
    Correction c;
    c.from = sp.from;
    c.to = sp.to;
    c.model = sp.model;
    c.vertical = sp.vertical;
    const Kind k = kind_of(sp.to);
    const double n = static_cast<double>(pairs.size());
    if (planar(k)) {
        c.frame = Correction::Frame::Plane;
        // The origin comes from the converted points, not the known ones, because the correction
        // is applied to converted coordinates. Centring also keeps the translation nearly free of
        // correlation with rotation and scale.
        for (const Pair& p : pairs) {
            double e = 0, no = 0;
            plane_of(k, p.raw, e, no);
            c.x0 += e / n;
            c.y0 += no / n;
        }
        return c;
    }
    const Ellipsoid& ell = CATALOGUE().datums[CATALOGUE().rows[sp.to.index].datum].ell;
    c.a = ell.a;
    c.rf = ell.rf;
    // Set for helmert7 as well, although its own origin is P: difference() and the point report
    // need a place at which to turn geocentric differences into east and north.
    for (const Pair& p : pairs) {
        c.lat0 += p.raw.c1 / n;
        c.lon0 += p.raw.c2 / n;
    }
    if (sp.model == FitModel::Helmert7) {
        c.frame = Correction::Frame::Geocentric;
        const Geocentric g(c.a, 1.0 / c.rf);
        for (const Pair& p : pairs) {
            double X = 0, Y = 0, Z = 0;
            geocentric_of(g, p.raw, X, Y, Z);
            c.px += X / n;
            c.py += Y / n;
            c.pz += Z / n;
        }
    } else {
        c.frame = Correction::Frame::Tangent;
    }
    return c;
}

// Coincident points (a sweep along x: n log n), then points on one line
// where the model needs three off it.
void check_geometry(const Request& sp, std::span<const Pair> pairs, const std::vector<Local>& raw) {
    const std::size_t n = pairs.size();
    const bool three_d = sp.model == FitModel::Helmert7;
    double extent = 0;
    // Measured from the frame's origin, the centroid or close to it, so this is a radius rather
    // than a diameter. Heights count just for helmert7, where z is a fitted coordinate; elsewhere
    // they may be NaN and would spoil the distance.
    for (const Local& l : raw)
        extent = std::max(extent, std::hypot(l.x, l.y, three_d ? l.z : 0.0));
    const double tol = DEGENERATE * extent;
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return raw[a].x < raw[b].x || (raw[a].x == raw[b].x && a < b);
    });
    // In the order of x, once a point lies more than tol ahead no later one can be closer, so the
    // inner loop stops there. With an extent of 10 km tol is 0.01 m, and few pairs are compared.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n && raw[order[b]].x - raw[order[a]].x <= tol; ++b) {
            // Sorting has mixed the points; taking the smaller index first makes the message name
            // the two in the order of the list.
            const std::size_t i = std::min(order[a], order[b]), j = std::max(order[a], order[b]);
            const double d = std::hypot(raw[i].x - raw[j].x, raw[i].y - raw[j].y,
                                        three_d ? raw[i].z - raw[j].z : 0.0);
            if (d <= tol || extent == 0.0) {
                const std::size_t w[] = {i, j};
                throw Error("griv: points " + codes_of(pairs, w) +
                            " coincide (closer than 1e-6 of the points' extent)");
            }
        }
    if (extent == 0.0 && n > 1) {
        const std::size_t w[] = {0, 1};
        throw Error("griv: points " + codes_of(pairs, w) +
                    " coincide (closer than 1e-6 of the points' extent)");
    }
    // Rigid and similarity fits are determined by two distinct points, so a line is acceptable for
    // them unless a vertical plane is fitted too: its tilt across the line would be free.
    const bool need_plane = sp.model == FitModel::Affine || sp.model == FitModel::Helmert7 ||
                            sp.vertical == VerticalModel::Plane;
    if (!need_plane) return;
    MatrixXd A(static_cast<Eigen::Index>(n), three_d ? 3 : 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = static_cast<Eigen::Index>(i);
        A(r, 0) = raw[i].x;
        A(r, 1) = raw[i].y;
        if (three_d) A(r, 2) = raw[i].z;
    }
    // With the mean removed, the singular values measure the spread along the principal
    // directions, largest first, so sv(1) is the spread across the best line. With sv(0) = 10000
    // and sv(1) = 0.005 the points are refused, as 0.005 is below 0.01. At least three points are
    // present here, since fit() has checked the number needed.
    A.rowwise() -= A.colwise().mean();
    Eigen::JacobiSVD<MatrixXd> svd(A);
    const auto& sv = svd.singularValues();
    if (sv(1) <= DEGENERATE * sv(0)) {
        std::vector<std::size_t> all(n);
        for (std::size_t i = 0; i < n; ++i) all[i] = i;
        throw Error("griv: points " + codes_of(pairs, all) +
                    " lie on one line (within 1e-6 of their extent): the " +
                    std::string(sp.model == FitModel::Affine || sp.model == FitModel::Helmert7
                                    ? model_name(sp.model)
                                    : "vertical plane") +
                    " model needs points off a line");
    }
}

// An adjustment and its leave-one-out predictions: `rows` observations a
// point, loo(i, k) the known less the refit's prediction of point i's k-th
// observation (NaN where the others cannot determine the model).
struct Adjusted {
    Solution s;
    MatrixXd loo;
};

// Leave-one-out by the closed form of a linear model: (I - H_ii)^-1 v_i.
MatrixXd loo_closed_form(const Solution& s, Eigen::Index rows) {
    const Eigen::Index n = s.v.size() / rows;
    MatrixXd loo(n, rows);
    for (Eigen::Index i = 0; i < n; ++i) {
        const MatrixXd Bi = s.B.middleRows(i * rows, rows);
        // I - H_ii is the share of the point's observations that the others control. A near-zero
        // eigenvalue means that without this point some parameter is undetermined, so the row
        // becomes NaN. For a mean height offset over 5 points H_ii is 0.2, and a residual of 0.04
        // m becomes 0.04 / 0.8 = 0.05 m.
        const MatrixXd M = MatrixXd::Identity(rows, rows) - Bi * Bi.transpose();
        Eigen::SelfAdjointEigenSolver<MatrixXd> eig(M);
        if (s.redundancy <= 0 || eig.eigenvalues().minCoeff() < 1e-10) {
            loo.row(i).setConstant(NaN);
            continue;
        }
        loo.row(i) = M.ldlt().solve(s.v.segment(i * rows, rows)).transpose();
    }
    return loo;
}

// Leave-one-out by refits of a nonlinear model.
MatrixXd loo_refits(const Eval& eval, const Solution& s, const VectorXd& d, const VectorXd& scale,
                    Eigen::Index rows, double size, const char* what, std::span<const Pair> pairs,
                    const FitSettings& settings) {
    const Eigen::Index m = d.size(), np = s.p.size(), n = m / rows;
    // The solution holds parameters in their own units, while eval expects scaled ones, so the
    // scaling is undone first.
    const VectorXd ps = s.p.cwiseQuotient(scale);
    VectorXd pred = VectorXd::Zero(m);
    MatrixXd J = MatrixXd::Zero(m, np);
    eval(ps, pred, J);
    const VectorXd r = d - pred;
    const MatrixXd N = J.transpose() * J;
    const VectorXd g = J.transpose() * r;
    MatrixXd loo(n, rows);
    for (Eigen::Index i = 0; i < n; ++i) {
        // Reported once in 64 points to keep the callback cheap. A refit evaluates the model at
        // the whole set of points in each step, so the total work grows with the square of their
        // number. The call after the loop reports n of n.
        if (settings.progress && (i % 64) == 0)
            settings.progress(static_cast<std::size_t>(i), static_cast<std::size_t>(n));
        const MatrixXd Bi = s.B.middleRows(i * rows, rows);
        const MatrixXd M = MatrixXd::Identity(rows, rows) - Bi * Bi.transpose();
        Eigen::SelfAdjointEigenSolver<MatrixXd> eig(M);
        if (s.redundancy <= 0 || eig.eigenvalues().minCoeff() < 1e-10) {
            loo.row(i).setConstant(NaN);
            continue;
        }
        const MatrixXd Ji = J.middleRows(i * rows, rows);
        // The whole fit's gradient less the point's own part, matching the normal matrix reduced
        // in refit_without(). Starting from the whole fit's parameters, one point's removal is
        // usually a small step.
        const VectorXd gi = g - Ji.transpose() * r.segment(i * rows, rows);
        const VectorXd p_i = refit_without(eval, ps, d, J, gi, N, i * rows, rows, size, what,
                                           *pairs[static_cast<std::size_t>(i)].code);
        loo.row(i) = (d.segment(i * rows, rows) - p_i).transpose();
    }
    if (settings.progress) settings.progress(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    return loo;
}

// The horizontal (or helmert7) adjustment on centred positions u -> known k:
// observations the displacements k - u, 2 (helmert7 3) a point.
struct Horizontal {
    Adjusted adj;
    VectorXd d;
};

double rms_distance(const std::vector<Local>& u, bool three_d) {
    double s = 0;
    for (const Local& l : u) s += l.x * l.x + l.y * l.y + (three_d ? l.z * l.z : 0.0);
    // Two guards keep L usable as a divisor: an empty list counts as one point, and a distance of
    // zero is replaced by 1.
    const double r = std::sqrt(s / static_cast<double>(std::max<std::size_t>(u.size(), 1)));
    return r > 0 ? r : 1.0;
}

Horizontal solve_horizontal(FitModel model, const std::vector<Local>& u,
                            const std::vector<Local>& k, double size, std::span<const Pair> pairs,
                            const FitSettings& settings) {
    const std::size_t n = u.size();
    const bool three_d = model == FitModel::Helmert7;
    const Eigen::Index rows = three_d ? 3 : 2;
    const double L = rms_distance(u, three_d);
    Horizontal h;
    h.d.resize(static_cast<Eigen::Index>(rows * n));
    // Displacements are fitted instead of known positions, so zero parameters mean no correction.
    // This is why fit() adds 1 to the diagonal terms when it stores the matrix.
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = static_cast<Eigen::Index>(rows * i);
        h.d(r) = k[i].x - u[i].x;
        h.d(r + 1) = k[i].y - u[i].y;
        if (three_d) h.d(r + 2) = k[i].z - u[i].z;
    }
    const char* what = model_name(model).data();
    const auto m = static_cast<Eigen::Index>(rows * n);
    if (model == FitModel::Similarity || model == FitModel::Affine) {
        const bool affine = model == FitModel::Affine;
        MatrixXd A = MatrixXd::Zero(m, affine ? 6 : 4);
        for (std::size_t i = 0; i < n; ++i) {
            const auto r = static_cast<Eigen::Index>(2 * i);
            const double x = u[i].x / L, y = u[i].y / L;
            A(r, 0) = 1;
            A(r + 1, 1) = 1;
            // Affine: de = tE + p2 x + p3 y and dn = tN + p4 x + p5 y, four free terms.
            // Similarity: de = tE + p x - q y and dn = tN + q x + p y, where the two rows share p
            // and q; that sharing keeps angles unchanged.
            if (affine) {
                A(r, 2) = x, A(r, 3) = y, A(r + 1, 4) = x, A(r + 1, 5) = y;
            } else {
                A(r, 2) = x, A(r, 3) = -y, A(r + 1, 2) = y, A(r + 1, 3) = x;
            }
        }
        // Dividing x and y by L makes the scaled parameters metres at the RMS distance; 1/L brings
        // them back. With L = 2000 m, a scaled 0.01 m is a coefficient of 5e-6. The translations
        // were not scaled.
        VectorXd scale = VectorXd::Constant(A.cols(), 1.0 / L);
        scale(0) = scale(1) = 1.0;
        h.adj.s = solve_linear(A, h.d, scale, what);
        h.adj.loo = loo_closed_form(h.adj.s, rows);
        return h;
    }
    Eval eval;
    VectorXd ps0, scale;
    if (model == FitModel::Rigid) {
        eval = [u, L](const VectorXd& p, VectorXd& pred, MatrixXd& J) {
            // c1 is cos t - 1 written as -2 sin^2(t/2). For t = 1e-5 it is about -5e-11, most of
            // whose digits would be lost by subtracting 1 from a cosine. The angle is carried as
            // p(2) = t L, hence the division by L in its derivatives.
            const double t = p(2) / L, c1 = -2 * std::sin(t / 2) * std::sin(t / 2), s = std::sin(t),
                         c = std::cos(t);
            for (std::size_t i = 0; i < u.size(); ++i) {
                const auto r = static_cast<Eigen::Index>(2 * i);
                const double x = u[i].x, y = u[i].y;
                pred(r) = p(0) + c1 * x - s * y;
                pred(r + 1) = p(1) + s * x + c1 * y;
                J(r, 0) = 1;
                J(r + 1, 1) = 1;
                J(r, 2) = (-s * x - c * y) / L;
                J(r + 1, 2) = (c * x - s * y) / L;
            }
        };
        // The similarity's rotation and translation: the start.
        MatrixXd A = MatrixXd::Zero(m, 4);
        for (std::size_t i = 0; i < n; ++i) {
            const auto r = static_cast<Eigen::Index>(2 * i);
            const double x = u[i].x / L, y = u[i].y / L;
            A(r, 0) = 1, A(r + 1, 1) = 1;
            A(r, 2) = x, A(r, 3) = -y, A(r + 1, 2) = y, A(r + 1, 3) = x;
        }
        const VectorXd sim = factor(A, what).solve(h.d);
        ps0 = VectorXd(3);
        // The similarity's matrix has q below the diagonal and 1 + p on it, so atan2(q, 1 + p) is
        // its rotation, whatever its scale. Times L it becomes the scaled parameter. This start
        // also serves large rotations, where zero would be far off.
        ps0 << sim(0), sim(1), std::atan2(sim(3) / L, 1 + sim(2) / L) * L;
        scale = VectorXd::Ones(3);
        scale(2) = 1.0 / L;
    } else {
        eval = [u, L](const VectorXd& p, VectorXd& pred, MatrixXd& J) {
            // The model is nonlinear just through the product of the scale with the rotations, so
            // it can start from zero. pred is t + (1 + s)(u + e) - u, rearranged so that the large
            // u cancels on paper and not in the arithmetic.
            const double rx = p(3) / L, ry = p(4) / L, rz = p(5) / L, s = p(6) / L, kf = 1 + s;
            for (std::size_t i = 0; i < u.size(); ++i) {
                const auto r = static_cast<Eigen::Index>(3 * i);
                const double x = u[i].x, y = u[i].y, z = u[i].z;
                const double ex = rz * y - ry * z, ey = -rz * x + rx * z, ez = ry * x - rx * y;
                const double qx = x + ex, qy = y + ey, qz = z + ez;
                pred(r) = p(0) + s * qx + ex;
                pred(r + 1) = p(1) + s * qy + ey;
                pred(r + 2) = p(2) + s * qz + ez;
                for (int a = 0; a < 3; ++a) J(r + a, a) = 1;
                J(r + 1, 3) = kf * z / L;
                J(r + 2, 3) = -kf * y / L;
                J(r, 4) = -kf * z / L;
                J(r + 2, 4) = kf * x / L;
                J(r, 5) = kf * y / L;
                J(r + 1, 5) = -kf * x / L;
                J(r, 6) = qx / L;
                J(r + 1, 6) = qy / L;
                J(r + 2, 6) = qz / L;
            }
        };
        ps0 = VectorXd::Zero(7);
        scale = VectorXd::Ones(7);
        scale.tail(4).setConstant(1.0 / L);
    }
    h.adj.s = solve_gauss_newton(eval, ps0, h.d, scale, size, what);
    // The closed form holds exactly for linear models; here the Jacobian depends on the
    // parameters, so each left-out point gets its own refit.
    h.adj.loo = loo_refits(eval, h.adj.s, h.d, scale, rows, size, what, pairs, settings);
    return h;
}

// w = v / (sigma sqrt(1 - h_rr)) of every observation; NaN without redundancy.
VectorXd w_tests(const Solution& s, double sigma) {
    VectorXd w(s.v.size());
    for (Eigen::Index r = 0; r < s.v.size(); ++r) {
        // q is the part of the observation checked by the others; near 0 its residual is zero
        // whatever its error, so no test is made. With v = 0.03, sigma = 0.02 and q = 0.64, w is
        // 0.03 / (0.02 * 0.8) = 1.875.
        const double q = 1.0 - s.B.row(r).squaredNorm();
        w(r) = s.redundancy > 0 && q > 1e-12 && sigma > 0 ? s.v(r) / (sigma * std::sqrt(q)) : NaN;
    }
    return w;
}

GlobalTest global_test(const Solution& s, double apriori) {
    GlobalTest t;
    t.apriori_given = apriori > 0 && std::isfinite(apriori);
    t.apriori = t.apriori_given ? apriori : s.sigma0;
    t.made = s.redundancy > 0;
    if (!t.made) return t;
    // With redundancy 6, sigma0 = 0.03 and an a priori sigma of 0.02, the statistic is 6 * 2.25 =
    // 13.5, above the 95 % limit of about 12.59, so the test fails.
    t.statistic = s.redundancy * (s.sigma0 / t.apriori) * (s.sigma0 / t.apriori);
    // Without a given sigma the ratio is 1 by definition, and a perfect fit with sigma0 = 0 would
    // divide zero by zero. The statistic is then the redundancy itself, so the test carries no
    // information; apriori_given tells the reader so.
    if (!t.apriori_given || t.apriori == 0) t.statistic = s.redundancy;
    t.critical = fit_statistics::chi2_quantile(0.95, s.redundancy);
    t.passed = t.statistic <= t.critical;
    return t;
}

void add(std::vector<FitParameter>& out, const char* name, double value, double q, double sigma0,
         double unit, const char* unit_name) {
    // The standard deviation is sigma0 times the root of the cofactor, converted with the value
    // into the reported unit. Without redundancy it is NaN while the value remains.
    out.push_back({name, value / unit, sigma0 * std::sqrt(q) / unit, unit_name});
}

// Known minus fitted in the fit's horizontal frame (m) and in height.
void difference(const Correction& c, const Coordinates& known, const Coordinates& fitted,
                double& de, double& dn, double& dh) {
    // The height difference is taken from the coordinates and not from Local, whose z is a
    // geocentric axis for helmert7. There the three differences are turned into east and north at
    // the mean position; the up part is dropped.
    const Local a = local_of(c, known), b = local_of(c, fitted);
    dh = known.h - fitted.h;
    if (c.frame == Correction::Frame::Geocentric) {
        double e = 0, n = 0, u = 0;
        Enu(c.lat0, c.lon0).to_local(a.x - b.x, a.y - b.y, a.z - b.z, e, n, u);
        de = e, dn = n;
    } else {
        de = a.x - b.x, dn = a.y - b.y;
    }
}

}  // namespace

FitResult fit(SystemId from, SystemId to, std::span<const ControlPoint> source,
              std::span<const ControlPoint> target, FitModel model, VerticalModel vertical,
              double tolerance) {
    FitSettings s;
    s.tolerance = tolerance;
    return fit(from, to, source, target, model, vertical, s);
}

// Validates, converts the source points, then solves the horizontal and, if wanted, the vertical
// adjustment. Both write into the same Correction, which must be complete before the loop over the
// points, as that loop measures residuals through apply().
FitResult fit(SystemId from, SystemId to, std::span<const ControlPoint> source,
              std::span<const ControlPoint> target, FitModel model, VerticalModel vertical,
              const FitSettings& settings) {
    // Comes first because kind_of() and the messages that follow index the catalogue with these
    // numbers.
    if (from.index >= CATALOGUE().size() || to.index >= CATALOGUE().size())
        throw Error("griv: no such system");
    for (SystemId id : {from, to})
        if (kind_of(id) == Kind::Mgrs)
            throw Error("griv: " + std::string(CATALOGUE().rows[id.index].key) +
                        " is a grid reference: a fit needs coordinates");
    if (model == FitModel::Helmert7 && kind_of(to) != Kind::Geographic)
        throw Error("griv: helmert7 fits geocentric coordinates: its target must be geographic, "
                    "not " + std::string(CATALOGUE().rows[to.index].key));
    if (model == FitModel::Helmert7 && vertical != VerticalModel::None)
        throw Error("griv: helmert7 moves heights itself: take --vertical none");
    // Points pair by their position in the lists; the source's codes are not compared with the
    // target's, so the caller must have put both in the same order.
    if (source.size() != target.size())
        throw Error("griv: the source and target lists must pair point for point");
    // Written as a negation so that a NaN significance is refused as well.
    if (!(settings.alpha > 0 && settings.alpha < 1))
        throw Error("griv: the w-tests' significance must lie between 0 and 1");
    for (const std::string& code : settings.check)
        if (std::none_of(target.begin(), target.end(),
                         [&](const ControlPoint& p) { return p.code == code; }))
            throw Error("griv: no control point " + code + " to leave out of the fit");
    const bool heights = vertical != VerticalModel::None || model == FitModel::Helmert7;
    std::vector<Pair> pairs, checks;
    std::string missing;
    // Goes through the whole list before complaining, so one message names the points that lack a
    // height. Check points need heights too, because their residuals are measured in the same way.
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (heights && (std::isnan(source[i].coord.h) || std::isnan(target[i].coord.h)))
            missing += (missing.empty() ? "" : ", ") + target[i].code;
        const bool check = std::find(settings.check.begin(), settings.check.end(),
                                     target[i].code) != settings.check.end();
        (check ? checks : pairs)
            .push_back({&target[i].code, target[i].coord, convert(from, source[i].coord, to)});
    }
    if (!missing.empty())
        throw Error("griv: the " +
                    std::string(model == FitModel::Helmert7 ? "helmert7 model"
                                                            : "vertical " +
                                                                  std::string(model_name(vertical))) +
                    " needs heights in both lists; none for " + missing);
    const Request sp{from, to, model, vertical};
    const int n = static_cast<int>(pairs.size());
    // The larger of the two needs decides: a rigid fit takes 2 points, but with a vertical plane
    // it takes 3. Check points are not counted.
    const int need = std::max(needed(sp.model), needed(sp.vertical));
    if (n < need)
        throw Error("griv: " + std::to_string(n) + " point" + (n == 1 ? " is" : "s are") +
                    " too few for the " + std::string(model_name(sp.model)) +
                    (sp.vertical != VerticalModel::None
                         ? " model with a vertical " + std::string(model_name(sp.vertical))
                         : std::string(" model")) +
                    ": it needs " + std::to_string(need) +
                    (checks.empty() ? "" : " (check points aside)"));

    FitResult r;
    Correction& k = r.correction;
    k = frame_of(sp, pairs);
    std::vector<Local> raw, known;
    double size = 0;  // the coordinates' size, m: their rounding bounds the stop test
    for (const Pair& p : pairs) {
        raw.push_back(local_of(k, p.raw));
        known.push_back(local_of(k, p.known));
        const Local& l = raw.back();
        // Rounding depends on the full coordinate, not on the centred one, so the origin is added
        // back: a northing of 5,000,000 m has coarser steps than its 3 km offset from the
        // centroid. For helmert7 the sum of P's components serves as an upper estimate.
        size = std::max({size, std::fabs(l.x + k.x0), std::fabs(l.y + k.y0),
                         model == FitModel::Helmert7 ? std::fabs(l.z) + std::fabs(k.px) +
                                                           std::fabs(k.py) + std::fabs(k.pz)
                                                     : 0.0});
    }
    // Done before solving so that coincident or aligned points are named in the message; the
    // solver could say just that its equations are singular.
    check_geometry(sp, pairs, raw);

    const Horizontal h = solve_horizontal(model, raw, known, size, pairs, settings);
    const Solution& s = h.adj.s;
    r.iterations = s.iterations;
    std::vector<MatrixXd> blocks;  // cofactors of the reported parameters, by adjustment
    if (model == FitModel::Helmert7) {
        k.tx = s.p(0), k.ty = s.p(1), k.tz = s.p(2);
        k.rx = s.p(3), k.ry = s.p(4), k.rz = s.p(5), k.s = s.p(6);
        const char* names[] = {"tX", "tY", "tZ", "rX", "rY", "rZ", "scale"};
        for (int j = 0; j < 7; ++j)
            add(r.parameters, names[j], s.p(j), s.Q(j, j), s.sigma0,
                j < 3 ? 1.0 : j < 6 ? ARCSEC : PPM, j < 3 ? "m" : j < 6 ? "arcsec" : "ppm");
        blocks.push_back(s.Q);
    } else {
        k.te = s.p(0);
        k.tn = s.p(1);
        MatrixXd Q = s.Q;
        add(r.parameters, "tE", s.p(0), Q(0, 0), s.sigma0, 1.0, "m");
        add(r.parameters, "tN", s.p(1), Q(1, 1), s.sigma0, 1.0, "m");
        if (model == FitModel::Affine) {
            k.a11 = 1 + s.p(2), k.a12 = s.p(3), k.a21 = s.p(4), k.a22 = 1 + s.p(5);
            add(r.parameters, "a11", k.a11, Q(2, 2), s.sigma0, 1.0, "1");
            add(r.parameters, "a12", k.a12, Q(3, 3), s.sigma0, 1.0, "1");
            add(r.parameters, "a21", k.a21, Q(4, 4), s.sigma0, 1.0, "1");
            add(r.parameters, "a22", k.a22, Q(5, 5), s.sigma0, 1.0, "1");
        } else if (model == FitModel::Similarity) {
            const double p = s.p(2), q = s.p(3), one_p = 1 + p;
            const double m = std::hypot(one_p, q);
            // The scale is m - 1, written as (m^2 - 1) / (m + 1) to avoid subtracting two nearly
            // equal numbers. With p = 0.0003 and q = 0.0004 the numerator is 0.00060025, and
            // divided by 2.0003 it gives 0.00030008, or 300.08 ppm.
            const double theta = std::atan2(q, one_p), scale = (2 * p + p * p + q * q) / (m + 1);
            k.a11 = one_p, k.a12 = -q, k.a21 = q, k.a22 = one_p;
            MatrixXd G = MatrixXd::Identity(4, 4);
            // The Jacobian of rotation and scale with respect to p and q; the translations keep
            // their identity rows. The cofactors must pass through it, since sd and correlations
            // are reported for rotation and scale and not for p and q.
            G.block(2, 2, 2, 2) << -q / (m * m), one_p / (m * m), one_p / m, q / m;
            Q = G * s.Q * G.transpose();
            add(r.parameters, "rotation", theta, Q(2, 2), s.sigma0, ARCSEC, "arcsec");
            add(r.parameters, "scale", scale, Q(3, 3), s.sigma0, PPM, "ppm");
        } else {
            const double theta = s.p(2);
            // Built from the angle itself, so the stored matrix is a pure rotation. s.p(2) is
            // already in radians, finish() having divided it by L.
            k.a11 = std::cos(theta), k.a12 = -std::sin(theta), k.a21 = std::sin(theta),
            k.a22 = std::cos(theta);
            add(r.parameters, "rotation", theta, Q(2, 2), s.sigma0, ARCSEC, "arcsec");
        }
        blocks.push_back(Q);
    }
    r.sigma0 = s.sigma0;
    r.redundancy = s.redundancy;
    r.global = global_test(s, settings.sigma);
    r.alpha = settings.alpha;
    // The w-test is two-sided, so half of alpha goes to each tail: alpha = 0.05 gives the 0.975
    // quantile, about 1.96.
    r.w_critical = fit_statistics::normal_quantile(1 - settings.alpha / 2);
    const VectorXd w = w_tests(s, r.global.apriori);

    Adjusted vadj;
    VectorXd vw;
    r.vertical_sigma0 = NaN;
    r.vertical_redundancy = 0;
    if (vertical != VerticalModel::None) {
        const bool plane = vertical == VerticalModel::Plane;
        // The horizontal RMS distance, since the slopes multiply centred horizontal positions.
        // Because these are centred, dH is the correction at the frame's origin and not at zero
        // coordinates.
        const double L = rms_distance(raw, false);
        MatrixXd A(n, plane ? 3 : 1);
        VectorXd d(n);
        for (int i = 0; i < n; ++i) {
            // Both heights are numbers here: a missing one has already been refused whenever a
            // vertical model is asked for.
            d(i) = known[static_cast<std::size_t>(i)].z - raw[static_cast<std::size_t>(i)].z;
            A(i, 0) = 1;
            if (plane) {
                A(i, 1) = raw[static_cast<std::size_t>(i)].x / L;
                A(i, 2) = raw[static_cast<std::size_t>(i)].y / L;
            }
        }
        VectorXd scale = VectorXd::Constant(A.cols(), 1.0 / L);
        scale(0) = 1.0;
        vadj.s = solve_linear(A, d, scale, "vertical");
        vadj.loo = loo_closed_form(vadj.s, 1);
        const Solution& v = vadj.s;
        k.dh = v.p(0);
        add(r.parameters, "dH", v.p(0), v.Q(0, 0), v.sigma0, 1.0, "m");
        if (plane) {
            k.se = v.p(1), k.sn = v.p(2);
            add(r.parameters, "slopeE", v.p(1), v.Q(1, 1), v.sigma0, PPM, "ppm");
            add(r.parameters, "slopeN", v.p(2), v.Q(2, 2), v.sigma0, PPM, "ppm");
        }
        blocks.push_back(v.Q);
        r.vertical_sigma0 = v.sigma0;
        r.vertical_redundancy = v.redundancy;
        r.vertical_global = global_test(v, settings.vertical_sigma);
        vw = w_tests(v, r.vertical_global.apriori);
    }
    // Correlations, block by block.
    const std::size_t np = r.parameters.size();
    // The matrix is stored row by row. Horizontal and vertical parameters come from separate
    // adjustments, so the terms between them stay 0. A similarity with a vertical plane has 4 + 3
    // parameters: a 7 by 7 matrix whose second block starts at row and column 4. Blocks must be in
    // the order in which the parameters were added.
    r.correlations.assign(np * np, 0.0);
    for (std::size_t b = 0, at = 0; b < blocks.size(); at += static_cast<std::size_t>(blocks[b].rows()), ++b)
        for (Eigen::Index i = 0; i < blocks[b].rows(); ++i)
            for (Eigen::Index j = 0; j < blocks[b].rows(); ++j)
                r.correlations[(at + static_cast<std::size_t>(i)) * np + at + static_cast<std::size_t>(j)] =
                    blocks[b](i, j) / std::sqrt(blocks[b](i, i) * blocks[b](j, j));

    // Without a given tolerance, three times sigma0: 0.01 m gives 0.03 m. If there is no
    // redundancy either, this is NaN, and the loop below flags no point.
    r.tolerance = settings.tolerance > 0.0 ? settings.tolerance : 3.0 * r.sigma0;
    const bool vert = vertical != VerticalModel::None || model == FitModel::Helmert7;
    const Eigen::Index rows = model == FitModel::Helmert7 ? 3 : 2;
    double s2 = 0, l2 = 0, h2 = 0;
    int loo_n = 0;
    r.max = r.loo_max = r.max_h = 0;
    // The largest |w| of each adjustment, where beyond the limit: its point.
    Eigen::Index worst = -1, vworst = -1;
    // Starting at the critical value means that a point is picked just when it exceeds the limit;
    // NaN tests compare false and are passed over. The observation index divided by rows is the
    // point: with 2 a point, j = 7 belongs to point 3.
    double worst_w = r.w_critical, vworst_w = r.w_critical;
    for (Eigen::Index j = 0; j < w.size(); ++j)
        if (std::fabs(w(j)) > worst_w) worst_w = std::fabs(w(j)), worst = j / rows;
    for (Eigen::Index j = 0; j < vw.size(); ++j)
        if (std::fabs(vw(j)) > vworst_w) vworst_w = std::fabs(vw(j)), vworst = j;
    std::size_t fitted = 0, checked = 0;
    for (std::size_t t = 0; t < target.size(); ++t) {
        const bool is_check = std::find(settings.check.begin(), settings.check.end(),
                                        target[t].code) != settings.check.end();
        // Walks the target list in the order in which it was split, with the same test, so the two
        // counters meet the right pairs. For A, B, C with B a check point: pairs[0], checks[0],
        // pairs[1]. For a fitted point, fitted - 1 is its row in the adjustment.
        const Pair& pr = is_check ? checks[checked++] : pairs[fitted++];
        const std::size_t i = fitted - 1;
        PointResidual p{};
        p.code = *pr.code;
        p.known = pr.known;
        p.check = is_check;
        p.w1 = p.w2 = p.w3 = NaN;
        const Local kl = local_of(k, pr.known);
        if (k.frame == Correction::Frame::Geocentric) {
            double u = 0;
            Enu(k.lat0, k.lon0).to_local(kl.x, kl.y, kl.z, p.e, p.n, u);
        } else {
            p.e = kl.x + k.x0;
            p.n = kl.y + k.y0;
        }
        // The residual goes through apply(), so it shows what a user of the stored correction
        // gets, and check points are measured in the same way as fitted ones.
        difference(k, pr.known, k.apply(pr.raw), p.de, p.dn, p.dh);
        if (!vert) p.dh = NaN;
        if (is_check) {
            // A check point took no part in the fit, so its plain residual is already that of a
            // prediction.
            p.loo_de = p.de, p.loo_dn = p.dn, p.loo_dh = p.dh;
        } else {
            const auto ii = static_cast<Eigen::Index>(i);
            const MatrixXd& loo = h.adj.loo;
            if (model == FitModel::Helmert7) {
                // The refit's prediction as a point, measured as the residuals are.
                const Geocentric g(k.a, 1.0 / k.rf);
                // loo is known less predicted, so subtracting it from the known position gives the
                // refit's prediction; adding P makes it geocentric again.
                const Coordinates predicted =
                    geographic_of(g, kl.x - loo(ii, 0) + k.px, kl.y - loo(ii, 1) + k.py,
                                  kl.z - loo(ii, 2) + k.pz, false);
                if (std::isnan(loo(ii, 0)))
                    p.loo_de = p.loo_dn = p.loo_dh = NaN;
                else
                    difference(k, pr.known, predicted, p.loo_de, p.loo_dn, p.loo_dh);
            } else {
                p.loo_de = loo(ii, 0);
                p.loo_dn = loo(ii, 1);
                p.loo_dh = vertical != VerticalModel::None ? vadj.loo(ii, 0) : NaN;
            }
            p.w1 = w(rows * ii);
            p.w2 = w(rows * ii + 1);
            p.w3 = model == FitModel::Helmert7 ? w(rows * ii + 2)
                   : vw.size() > 0             ? vw(ii)
                                               : NaN;
            // Both indices stay at -1 when nothing exceeded the limit and then match no point. At
            // most one point per adjustment is marked, because one gross error also raises the w
            // of its neighbours.
            p.outlier = ii == worst || ii == vworst;
        }
        const double hz = std::hypot(p.de, p.dn), loo = std::hypot(p.loo_de, p.loo_dn);
        // Judged by the leave-one-out difference, because a point that pulls the fit towards
        // itself can hide behind a small residual.
        p.flagged = std::isfinite(loo) && std::isfinite(r.tolerance) && loo > r.tolerance;
        // Check points are listed but kept out of the RMS and maximum figures, which describe the
        // fit itself.
        if (!is_check) {
            s2 += hz * hz;
            r.max = std::max(r.max, hz);
            if (std::isfinite(loo)) {
                l2 += loo * loo;
                r.loo_max = std::max(r.loo_max, loo);
                ++loo_n;
            }
            if (vert) {
                h2 += p.dh * p.dh;
                r.max_h = std::max(r.max_h, std::fabs(p.dh));
            }
        }
        r.points.push_back(std::move(p));
    }
    const double nn = static_cast<double>(pairs.size());
    // Divided by the number of fitted points and not by the redundancy, so this is a mean misfit
    // and differs from sigma0.
    r.rms = std::sqrt(s2 / nn);
    // Averaged over the points that could be left out; where there was none, both leave-one-out
    // figures are NaN and not a misleading zero.
    r.loo_rms = loo_n > 0 ? std::sqrt(l2 / loo_n) : NaN;
    if (loo_n == 0) r.loo_max = NaN;
    r.rms_h = vert ? std::sqrt(h2 / nn) : NaN;
    if (!vert) r.max_h = NaN;
    return r;
}

}  // namespace griv

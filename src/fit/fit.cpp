// Least-squares fits of a correction to control points (griv/fit.hpp).
#include "griv/fit.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>

#include "chains/catalogue.hpp"
#include "geodesy/geocentric.hpp"

namespace griv {
namespace {

// Stands for a missing height and for a statistic that cannot be computed. Comparisons with it are
// false, so it is tested with isnan or isfinite.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double DEG = std::numbers::pi / 180.0;
// Angles are fitted in radians and scales as plain ratios; dividing by this and by PPM gives the
// units of the reports and of PROJ.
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
    // The rows are the unit east, north and up vectors in geocentric axes. At latitude 0,
    // longitude 0 the shift (1, 2, 3) gives e = 2, n = 3, u = 1.
    void to_local(double dx, double dy, double dz, double& e, double& n, double& u) const {
        e = -se * dx + ce * dy;
        n = -sn * ce * dx - sn * se * dy + cn * dz;
        u = cn * ce * dx + cn * se * dy + sn * dz;
    }
    // The transpose of to_local's matrix, which is also its inverse because the three vectors are
    // orthonormal. A sign changed in one must change in the other.
    void to_global(double e, double n, double u, double& dx, double& dy, double& dz) const {
        dx = -se * e - sn * ce * n + cn * ce * u;
        dy = ce * e - sn * se * n + cn * se * u;
        dz = cn * n + sn * u;
    }
};

bool planar(Kind k) { return k == Kind::Grid || k == Kind::Cadastral; }

// Easting, northing of a plane system's coordinates, and back.
void plane_of(Kind k, const Coordinates& c, double& e, double& n) {
    // Cadastral coordinates hold the northing first, so formulas that go through this pair can
    // stay in east, north order.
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
    // Coordinates hold latitude first, in degrees; Geocentric takes longitude first, in radians.
    g.forward(c.c2 * DEG, c.c1 * DEG, std::isnan(c.h) ? 0.0 : c.h, X, Y, Z);
}
// With no_height set, the NaN that geocentric_of read as 0 is put back, so a point given without a
// height does not return with an invented one.
Coordinates geographic_of(const Geocentric& g, double X, double Y, double Z, bool no_height) {
    double lam = 0, phi = 0, h = 0;
    g.reverse(X, Y, Z, lam, phi, h);
    return {phi / DEG, lam / DEG, no_height ? NaN : h};
}

// Indexes the table unchecked: the id must already be known to be below SYSTEM_COUNT, which fit()
// tests first.
Kind kind_of(SystemId id) { return SYSTEMS[id.index].kind; }

// A point's position in a correction's frame: plane easting, northing less
// the centroid and height; tangent east, north, up; geocentric X, Y, Z less P.
struct Local {
    double x, y, z;
};

// The solver's input and the residuals are both measured here, from the same origins that
// Correction::apply uses. Changing an origin in one place alone would give the fitted terms
// another meaning.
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
        double X = 0, Y = 0, Z = 0, X0 = 0, Y0 = 0, Z0 = 0, u = 0;
        geocentric_of(g, {p.c1, p.c2, 0.0}, X, Y, Z);
        g.forward(c.lon0 * DEG, c.lat0 * DEG, 0.0, X0, Y0, Z0);
        Local l{};
        Enu(c.lat0, c.lon0).to_local(X - X0, Y - Y0, Z - Z0, l.x, l.y, u);
        // The third value is the height itself, not the distance u from the tangent plane, because
        // the vertical model is fitted to heights.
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
    // The lookup by name compares with these results, so a new model needs a case here and a place
    // in the lookup's list. The names are string literals, hence null-terminated, which fit_core
    // relies on.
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
    const bool no_height = std::isnan(p.h);
    switch (frame) {
    case Frame::Plane: {
        double e = 0, n = 0;
        plane_of(kind_of(to), p, e, n);
        // The matrix acts on distances from the centroid. With x0 = 500000, e = 500100, te = 2,
        // a11 = 1.00001 and a12 = 0, u is 100 and e2 is 500102.001.
        const double u = e - x0, v = n - y0;
        const double e2 = x0 + te + a11 * u + a12 * v;
        const double n2 = y0 + tn + a21 * u + a22 * v;
        // A NaN height stays NaN through this sum, so the plane case needs no test of its own.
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
        enu.to_local(X - X0, Y - Y0, Z - Z0, e, n, u);
        const double e2 = te + a11 * e + a12 * n;
        const double n2 = tn + a21 * e + a22 * n;
        Coordinates q{};
        // East and north are fixed at e2, n2 and only u is unknown. It starts from the unmoved
        // point's value, which is close for a small correction, and is adjusted until the point
        // lies on the ellipsoid; twenty rounds bound the loop.
        for (int it = 0; it < 20; ++it) {
            double dx = 0, dy = 0, dz = 0;
            enu.to_global(e2, n2, u, dx, dy, dz);
            q = geographic_of(g, X0 + dx, Y0 + dy, Z0 + dz, false);
            // Up the plane's normal by the height above the ellipsoid, over
            // the cosine between the normal and the ellipsoid's.
            const Enu here(q.c1, q.c2);
            const double cosine = here.cn * enu.cn * (here.ce * enu.ce + here.se * enu.se) +
                                  here.sn * enu.sn;
            // A height of 0.5 m with a cosine of 0.999 lowers u by about 0.5005 m.
            u -= q.h / cosine;
            if (std::fabs(q.h) < 1e-10) break;
        }
        // The slopes take e and n from before the move, because fit_core fits them to the raw
        // positions.
        q.h = no_height ? NaN : p.h + dh + se * e + sn * n;
        return q;
    }
    case Frame::Geocentric: {
        const Geocentric g(a, 1.0 / rf);
        double X = 0, Y = 0, Z = 0;
        geocentric_of(g, p, X, Y, Z);
        const double dx = X - px, dy = Y - py, dz = Z - pz;
        const double k = 1.0 + s;
        // The rotations enter as small angles, without sines or cosines, just as helmert_problem
        // models them. With dx = 1000 and rz = 1e-5 alone, Y changes by -0.01 m.
        const double X2 = px + tx + k * (dx + rz * dy - ry * dz);
        const double Y2 = py + ty + k * (-rz * dx + dy + rx * dz);
        const double Z2 = pz + tz + k * (ry * dx - rx * dy + dz);
        return geographic_of(g, X2, Y2, Z2, no_height);
    }
    }
    return p;
}

// Writes the steps of apply() for PROJ. The pipeline works in easting, northing or longitude,
// latitude order, so the pairs that Coordinates holds the other way round must be swapped before
// they go in.
std::string Correction::proj_pipeline() const {
    char b[1024];
    auto num = [](double v) {
        char t[40];
        // Seventeen significant digits bring a double back unchanged. A negative zero, which -x0
        // gives for x0 = 0, is written as 0.
        std::snprintf(t, sizeof t, "%.17g", v == 0.0 ? 0.0 : v);
        return std::string(t);
    };
    const std::string ell = "+a=" + num(a) + " +rf=" + num(rf);
    auto affine = [&](double xoff, double yoff) {
        return "+proj=affine +xoff=" + num(xoff) + " +yoff=" + num(yoff) + " +zoff=" + num(dh) +
               " +s11=" + num(a11) + " +s12=" + num(a12) + " +s21=" + num(a21) +
               " +s22=" + num(a22) + " +s31=" + num(se) + " +s32=" + num(sn) + " +s33=1";
    };
    std::string p = "+proj=pipeline";
    switch (frame) {
    case Frame::Plane:
        // Two affine steps, since the matrix and the height slopes act on distances from the
        // centroid: the first subtracts it, the second adds it back together with the shift.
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
        // The inverse reuses the same text as the forward projection, so the two cannot differ in
        // origin or ellipsoid.
        p += " +step +inv ";
        p += b;
        p += " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        break;
    case Frame::Geocentric:
        p += " +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart " + ell;
        // PROJ takes these rotations in arcseconds and the scale in parts per million. The
        // convention fixes the signs: coordinate_frame has +rz in the X row, as apply() does, and
        // the other convention would reverse the rotations.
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

// One least-squares problem: observations and a model f(p) with its Jacobian.
struct Problem {
    VectorXd obs;
    // Starting values; their number also sets the number of parameters.
    VectorXd p0;
    // Fills the predictions and the Jacobian d pred / d p at p.
    std::function<void(const VectorXd& p, VectorXd& pred, MatrixXd& J)> eval;
};

struct Solution {
    VectorXd p, v;  // parameters, residuals (obs - pred)
    MatrixXd Q;     // cofactor matrix
    int redundancy;
    double sigma0;
};

// Gauss-Newton from p0: each step the least-squares solution of the linear
// model at p (Eigen's SVD); stops when a step moves no prediction by more
// than a picometre.
Solution solve(const Problem& pr, const char* what) {
    // There must be at least as many observations as parameters, or sv(np - 1) below would not
    // exist. The counts in needed() see to that: three points give six rows for the six affine
    // terms.
    const Eigen::Index m = pr.obs.size(), np = pr.p0.size();
    Solution s;
    s.p = pr.p0;
    VectorXd pred(m);
    MatrixXd J(m, np);
    for (int it = 0; it < 50; ++it) {
        pr.eval(s.p, pred, J);
        Eigen::JacobiSVD<MatrixXd> svd(J, Eigen::ComputeThinU | Eigen::ComputeThinV);
        const auto& sv = svd.singularValues();
        // A smallest singular value this far below the largest means that some combination of
        // parameters moves hardly any prediction, so its step would be arbitrary.
        if (sv(np - 1) <= 1e-12 * sv(0))
            throw Error(std::string("griv: the points do not determine the ") + what +
                        " model (its normal equations are singular)");
        const VectorXd step = svd.solve(pr.obs - pred);
        s.p += step;
        if ((J * step).cwiseAbs().maxCoeff() < 1e-12 && it > 0) break;
        if (it == 49) throw Error(std::string("griv: the ") + what + " fit does not converge");
    }
    // The last step has changed the parameters, so predictions and Jacobian are evaluated again
    // before the statistics are taken from them.
    pr.eval(s.p, pred, J);
    s.v = pr.obs - pred;
    Eigen::JacobiSVD<MatrixXd> svd(J, Eigen::ComputeThinV);
    const VectorXd inv2 = svd.singularValues().cwiseInverse().cwiseAbs2();
    // This product equals the inverse of J'J. Taking it from the singular values avoids forming
    // J'J, which would square the condition number.
    s.Q = svd.matrixV() * inv2.asDiagonal() * svd.matrixV().transpose();
    s.redundancy = static_cast<int>(m - np);
    // Two points give four equations. The rigid model has three parameters and leaves a redundancy
    // of 1; the similarity model has four and leaves 0, so the points say nothing about precision
    // and sigma0 is NaN.
    s.sigma0 = s.redundancy > 0 ? std::sqrt(s.v.squaredNorm() / s.redundancy) : NaN;
    return s;
}

struct Pair {
    // Borrowed from the caller's target list, which must outlive the pair.
    const std::string* code;
    Coordinates known, raw;  // target coordinates: known, and converted from the source
};

// What is fitted: the conversion corrected and the models asked for.
struct Request {
    SystemId from, to;
    FitModel model;
    VerticalModel vertical;
};

struct Core {
    Correction corr;
    std::vector<FitParameter> params;
    double sigma0 = NaN, vsigma0 = NaN;
    int redundancy = 0, vredundancy = 0;
};

// A point gives two equations, or three for helmert7. Two points therefore carry the 3 rigid or 4
// similarity unknowns, and three points the 6 affine or 7 helmert7 ones.
int needed(FitModel m) { return m == FitModel::Rigid || m == FitModel::Similarity ? 2 : 3; }
int needed(VerticalModel m) {
    return m == VerticalModel::None ? 0 : m == VerticalModel::Offset ? 1 : 3;
}

// Joins the codes for a message, for example "A, B and C".
std::string codes_of(std::span<const Pair> pairs, std::span<const std::size_t> which) {
    std::string s;
    for (std::size_t i = 0; i < which.size(); ++i) {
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
        for (const Pair& p : pairs) {
            double e = 0, no = 0;
            plane_of(k, p.raw, e, no);
            c.x0 += e / n;
            c.y0 += no / n;
        }
        return c;
    }
    // Both lists are in target coordinates by now, so the target datum's ellipsoid applies to
    // both.
    const Ellipsoid& ell = DATUMS[SYSTEMS[sp.to.index].datum].ell;
    c.a = ell.a;
    c.rf = ell.rf;
    // The helmert7 frame needs this mean too: its residuals are turned to east and north at lat0,
    // lon0.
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

// Coincident points, then points on one line where the model needs three off it.
void check_geometry(const Request& sp, std::span<const Pair> pairs, const std::vector<Local>& raw) {
    const std::size_t n = pairs.size();
    // Heights count only for helmert7. For the other models two points one above the other
    // coincide.
    const bool three_d = sp.model == FitModel::Helmert7;
    // The largest distance from the frame's origin, so that the limit grows with the network: with
    // an extent of 10 km, points within 1 cm of each other coincide.
    double extent = 0;
    for (const Local& l : raw)
        extent = std::max(extent, std::hypot(l.x, l.y, three_d ? l.z : 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double d = std::hypot(raw[i].x - raw[j].x, raw[i].y - raw[j].y,
                                        three_d ? raw[i].z - raw[j].z : 0.0);
            if (d <= DEGENERATE * extent || extent == 0.0) {
                const std::size_t w[] = {i, j};
                throw Error("griv: points " + codes_of(pairs, w) +
                            " coincide (closer than 1e-6 of the points' extent)");
            }
        }
    // Rigid and similarity models work with points on one line, even with just two. A vertical
    // plane does not: its tilt across the line would be undetermined.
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
    // Once the points are centred, the first singular value measures their spread along the best
    // line and the second the spread across it. The models that get this far need three points, so
    // sv(1) exists.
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

// The horizontal model on centred positions u -> known k (2 rows a point).
Problem plane_problem(FitModel model, const std::vector<Local>& u, const std::vector<Local>& k) {
    const std::size_t n = u.size();
    Problem pr;
    // Rows alternate east and north. Both lists are counted from the centroid of the raw
    // positions, so the shift between them remains in the observations.
    pr.obs.resize(static_cast<Eigen::Index>(2 * n));
    for (std::size_t i = 0; i < n; ++i) {
        pr.obs(static_cast<Eigen::Index>(2 * i)) = k[i].x;
        pr.obs(static_cast<Eigen::Index>(2 * i + 1)) = k[i].y;
    }
    // Starting rotation: the mean turn from u to k (exact for a rigid motion).
    double cross = 0, dot = 0;
    // The raw positions add up to about zero, so a common shift drops out of both sums. With u =
    // (1, 0), (-1, 0) and k = (0, 1), (0, -1), cross is 2 and dot is 0, which gives a quarter turn
    // anticlockwise.
    for (std::size_t i = 0; i < n; ++i) {
        cross += u[i].x * k[i].y - u[i].y * k[i].x;
        dot += u[i].x * k[i].x + u[i].y * k[i].y;
    }
    const double theta0 = (cross == 0.0 && dot == 0.0) ? 0.0 : std::atan2(cross, dot);
    switch (model) {
    case FitModel::Rigid:
    case FitModel::Similarity: {
        const bool scaled = model == FitModel::Similarity;
        // The order is shift east, shift north, rotation and, if scaled, the scale's excess over
        // 1. fit_core reads the solution by these positions.
        pr.p0 = VectorXd::Zero(scaled ? 4 : 3);
        pr.p0(2) = theta0;
        // The closure keeps its own copy of u, so the problem does not depend on the caller's
        // vector.
        pr.eval = [u, scaled](const VectorXd& p, VectorXd& pred, MatrixXd& J) {
            const double c = std::cos(p(2)), s = std::sin(p(2)), m = scaled ? 1.0 + p(3) : 1.0;
            J.setZero();
            for (std::size_t i = 0; i < u.size(); ++i) {
                const auto r = static_cast<Eigen::Index>(2 * i);
                const double x = u[i].x, y = u[i].y;
                const double rx = c * x - s * y, ry = s * x + c * y;
                pred(r) = p(0) + m * rx;
                pred(r + 1) = p(1) + m * ry;
                J(r, 0) = 1;
                J(r + 1, 1) = 1;
                // Turning the vector (rx, ry) a little further moves it along (-ry, rx), which
                // gives the two rotation derivatives.
                J(r, 2) = -m * ry;
                J(r + 1, 2) = m * rx;
                if (scaled) {
                    J(r, 3) = rx;
                    J(r + 1, 3) = ry;
                }
            }
        };
        break;
    }
    case FitModel::Affine:
        pr.p0 = VectorXd::Zero(6);
        // Starts from the identity matrix. The model is linear in its six terms, so the first step
        // already reaches the solution, apart from rounding.
        pr.p0(2) = pr.p0(5) = 1.0;
        pr.eval = [u](const VectorXd& p, VectorXd& pred, MatrixXd& J) {
            J.setZero();
            for (std::size_t i = 0; i < u.size(); ++i) {
                const auto r = static_cast<Eigen::Index>(2 * i);
                const double x = u[i].x, y = u[i].y;
                pred(r) = p(0) + p(2) * x + p(3) * y;
                pred(r + 1) = p(1) + p(4) * x + p(5) * y;
                J(r, 0) = 1;
                J(r, 2) = x;
                J(r, 3) = y;
                J(r + 1, 1) = 1;
                J(r + 1, 4) = x;
                J(r + 1, 5) = y;
            }
        };
        break;
    // fit_core sends helmert7 to helmert_problem instead; the problem returned from here would
    // have no model function.
    case FitModel::Helmert7: break;
    }
    return pr;
}

// Seven parameters on geocentric positions less P (3 rows a point).
Problem helmert_problem(const std::vector<Local>& u, const std::vector<Local>& k) {
    const std::size_t n = u.size();
    Problem pr;
    pr.obs.resize(static_cast<Eigen::Index>(3 * n));
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = static_cast<Eigen::Index>(3 * i);
        pr.obs(r) = k[i].x;
        pr.obs(r + 1) = k[i].y;
        pr.obs(r + 2) = k[i].z;
    }
    pr.p0 = VectorXd::Zero(7);
    pr.eval = [u](const VectorXd& p, VectorXd& pred, MatrixXd& J) {
        J.setZero();
        // The scale factor multiplies the rotated vector, so scale and angles occur as products.
        // The model is not linear and solve() has to iterate, here from no motion at all.
        const double rx = p(3), ry = p(4), rz = p(5), kf = 1.0 + p(6);
        for (std::size_t i = 0; i < u.size(); ++i) {
            const auto r = static_cast<Eigen::Index>(3 * i);
            const double x = u[i].x, y = u[i].y, z = u[i].z;
            const double qx = x + rz * y - ry * z, qy = -rz * x + y + rx * z,
                         qz = ry * x - rx * y + z;
            pred(r) = p(0) + kf * qx;
            pred(r + 1) = p(1) + kf * qy;
            pred(r + 2) = p(2) + kf * qz;
            for (int a = 0; a < 3; ++a) J(r + a, a) = 1;
            // d/drx, d/dry, d/drz
            J(r + 1, 3) = kf * z;
            // The signs of the rotation columns follow from qx, qy and qz above: rx enters qz as
            // -rx * y, hence -kf * y. The formulas and these columns must change together.
            J(r + 2, 3) = -kf * y;
            J(r, 4) = -kf * z;
            J(r + 2, 4) = kf * x;
            J(r, 5) = kf * y;
            J(r + 1, 5) = -kf * x;
            J(r, 6) = qx;
            J(r + 1, 6) = qy;
            J(r + 2, 6) = qz;
        }
    };
    return pr;
}

double sd_of(const Solution& s, int i, double unit) {
    // The a-priori-free deviation: sigma0 times the root of the parameter's cofactor. With no
    // redundancy sigma0 is NaN and so is this, while the parameter value stays usable.
    return s.sigma0 * std::sqrt(s.Q(i, i)) / unit;
}

void add(std::vector<FitParameter>& out, const Solution& s, int i, const char* name, double unit,
         const char* unit_name, double value_offset = 0.0) {
    out.push_back({name, s.p(i) / unit - value_offset, sd_of(s, i, unit), unit_name});
}

// A whole fit of the pairs, without the leave-one-out part.
Core fit_core(const Request& sp, std::span<const Pair> pairs) {
    const int n = static_cast<int>(pairs.size());
    // The more demanding of the two models decides: a rigid fit with a vertical plane needs max(2,
    // 3) = 3 points.
    const int need = std::max(needed(sp.model), needed(sp.vertical));
    if (n < need)
        throw Error("griv: " + std::to_string(n) + " point" + (n == 1 ? " is" : "s are") +
                    " too few for the " + std::string(model_name(sp.model)) +
                    (sp.vertical != VerticalModel::None
                         ? " model with a vertical " + std::string(model_name(sp.vertical))
                         : std::string(" model")) +
                    ": it needs " + std::to_string(need));
    Core c;
    c.corr = frame_of(sp, pairs);
    std::vector<Local> raw, known;
    for (const Pair& p : pairs) {
        raw.push_back(local_of(c.corr, p.raw));
        known.push_back(local_of(c.corr, p.known));
    }
    // Comes before the solver so that a poor layout is reported with the codes of its points; the
    // solver could only call the model singular.
    check_geometry(sp, pairs, raw);

    if (sp.model == FitModel::Helmert7) {
        const Solution s = solve(helmert_problem(raw, known), "helmert7");
        Correction& k = c.corr;
        k.tx = s.p(0), k.ty = s.p(1), k.tz = s.p(2);
        k.rx = s.p(3), k.ry = s.p(4), k.rz = s.p(5), k.s = s.p(6);
        add(c.params, s, 0, "tX", 1.0, "m");
        add(c.params, s, 1, "tY", 1.0, "m");
        add(c.params, s, 2, "tZ", 1.0, "m");
        add(c.params, s, 3, "rX", ARCSEC, "arcsec");
        add(c.params, s, 4, "rY", ARCSEC, "arcsec");
        add(c.params, s, 5, "rZ", ARCSEC, "arcsec");
        add(c.params, s, 6, "scale", PPM, "ppm");
        c.sigma0 = s.sigma0;
        c.redundancy = s.redundancy;
        // Returns before the vertical part: helmert7 has already moved the heights, so the
        // vertical statistics keep their defaults of NaN and 0.
        return c;
    }

    // Passing data() as a C string works only because model_name returns views of whole string
    // literals.
    const Solution s = solve(plane_problem(sp.model, raw, known), model_name(sp.model).data());
    Correction& k = c.corr;
    k.te = s.p(0);
    k.tn = s.p(1);
    add(c.params, s, 0, "tE", 1.0, "m");
    add(c.params, s, 1, "tN", 1.0, "m");
    if (sp.model == FitModel::Affine) {
        k.a11 = s.p(2), k.a12 = s.p(3), k.a21 = s.p(4), k.a22 = s.p(5);
        add(c.params, s, 2, "a11", 1.0, "1");
        add(c.params, s, 3, "a12", 1.0, "1");
        add(c.params, s, 4, "a21", 1.0, "1");
        add(c.params, s, 5, "a22", 1.0, "1");
    } else {
        const double m = sp.model == FitModel::Similarity ? 1.0 + s.p(3) : 1.0;
        const double cs = std::cos(s.p(2)), sn = std::sin(s.p(2));
        // Rotation and scale are stored as the same four matrix terms as an affine fit, so apply()
        // needs no separate case. A quarter turn with m = 1 gives a11 = 0, a12 = -1, a21 = 1, a22
        // = 0, which takes east to north.
        k.a11 = m * cs, k.a12 = -m * sn, k.a21 = m * sn, k.a22 = m * cs;
        add(c.params, s, 2, "rotation", ARCSEC, "arcsec");
        if (sp.model == FitModel::Similarity) add(c.params, s, 3, "scale", PPM, "ppm");
    }
    c.sigma0 = s.sigma0;
    c.redundancy = s.redundancy;

    if (sp.vertical != VerticalModel::None) {
        const bool plane = sp.vertical == VerticalModel::Plane;
        Problem pr;
        pr.obs.resize(n);
        // Heights are solved on their own, after the horizontal model, from the known less the raw
        // height. They therefore have their own sigma0 and redundancy, and do not influence the
        // shift or the rotation.
        for (int i = 0; i < n; ++i) pr.obs(i) = known[i].z - raw[i].z;
        pr.p0 = VectorXd::Zero(plane ? 3 : 1);
        // Fills all the columns of J for each row, so no setZero is needed; a column added later
        // must be filled as well.
        pr.eval = [raw, plane](const VectorXd& p, VectorXd& pred, MatrixXd& J) {
            for (std::size_t i = 0; i < raw.size(); ++i) {
                const auto r = static_cast<Eigen::Index>(i);
                J(r, 0) = 1;
                pred(r) = p(0);
                if (plane) {
                    J(r, 1) = raw[i].x;
                    J(r, 2) = raw[i].y;
                    pred(r) += p(1) * raw[i].x + p(2) * raw[i].y;
                }
            }
        };
        const Solution v = solve(pr, "vertical");
        k.dh = v.p(0);
        add(c.params, v, 0, "dH", 1.0, "m");
        if (plane) {
            k.se = v.p(1), k.sn = v.p(2);
            add(c.params, v, 1, "slopeE", PPM, "ppm");
            add(c.params, v, 2, "slopeN", PPM, "ppm");
        }
        c.vsigma0 = v.sigma0;
        c.vredundancy = v.redundancy;
    }
    return c;
}

// Known minus fitted in the fit's horizontal frame (m) and in height.
void difference(const Correction& c, const Coordinates& known, const Coordinates& fitted,
                double& de, double& dn, double& dh) {
    const Local a = local_of(c, known), b = local_of(c, fitted);
    // Taken from the heights directly, since in the geocentric frame z is an axis coordinate and
    // not a height.
    dh = known.h - fitted.h;
    if (c.frame == Correction::Frame::Geocentric) {
        double e = 0, n = 0, u = 0;
        // The origin P cancels in the differences, which are then turned to east and north at the
        // mean position. The up part is dropped in favour of dh.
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
    // Comes first because the checks below index the system table with these ids.
    if (from.index >= SYSTEM_COUNT || to.index >= SYSTEM_COUNT)
        throw Error("griv: no such system");
    for (SystemId id : {from, to})
        if (kind_of(id) == Kind::Mgrs)
            throw Error("griv: " + std::string(SYSTEMS[id.index].key) +
                        " is a grid reference: a fit needs coordinates");
    if (model == FitModel::Helmert7 && kind_of(to) != Kind::Geographic)
        throw Error("griv: helmert7 fits geocentric coordinates: its target must be geographic, "
                    "not " + std::string(SYSTEMS[to.index].key));
    if (model == FitModel::Helmert7 && vertical != VerticalModel::None)
        throw Error("griv: helmert7 moves heights itself: take --vertical none");
    // Points are paired by position in the lists. Their codes are not compared, and the reports
    // use those of the target list.
    if (source.size() != target.size())
        throw Error("griv: the source and target lists must pair point for point");
    const bool heights = vertical != VerticalModel::None || model == FitModel::Helmert7;
    std::vector<Pair> pairs;
    std::string missing;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Collects the codes of all points without a height, so that one message names them
        // together.
        if (heights && (std::isnan(source[i].coord.h) || std::isnan(target[i].coord.h)))
            missing += (missing.empty() ? "" : ", ") + target[i].code;
        // The fit works on what the library's conversion leaves over, so the source is converted
        // to the target system before anything is measured.
        pairs.push_back({&target[i].code, target[i].coord, convert(from, source[i].coord, to)});
    }
    if (!missing.empty())
        throw Error("griv: the " +
                    std::string(model == FitModel::Helmert7 ? "helmert7 model"
                                                            : "vertical " +
                                                                  std::string(model_name(vertical))) +
                    " needs heights in both lists; none for " + missing);
    const Request sp{from, to, model, vertical};
    Core core = fit_core(sp, pairs);

    FitResult r;
    r.correction = core.corr;
    r.parameters = std::move(core.params);
    r.sigma0 = core.sigma0;
    r.redundancy = core.redundancy;
    r.vertical_sigma0 = core.vsigma0;
    r.vertical_redundancy = core.vredundancy;
    // Without a positive tolerance the limit is three times sigma0: 0.02 m gives 0.06 m. With no
    // redundancy it becomes NaN, and then no point is flagged.
    r.tolerance = tolerance > 0.0 ? tolerance : 3.0 * r.sigma0;
    const bool vert = vertical != VerticalModel::None || model == FitModel::Helmert7;
    double s2 = 0, l2 = 0, h2 = 0;
    int loo_n = 0;
    r.max = r.loo_max = r.max_h = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PointResidual p{};
        p.code = *pairs[i].code;
        p.known = pairs[i].known;
        const Local k = local_of(r.correction, pairs[i].known);
        if (r.correction.frame == Correction::Frame::Geocentric) {
            double u = 0;
            // Here the reported position is east and north of the centroid. A plane system gets
            // its full easting and northing back below, where the centroid is added again.
            Enu(r.correction.lat0, r.correction.lon0).to_local(k.x, k.y, k.z, p.e, p.n, u);
        } else {
            p.e = k.x + r.correction.x0;
            p.n = k.y + r.correction.y0;
        }
        difference(r.correction, pairs[i].known, r.correction.apply(pairs[i].raw), p.de, p.dn,
                   p.dh);
        if (!vert) p.dh = NaN;
        std::vector<Pair> others;
        for (std::size_t j = 0; j < pairs.size(); ++j)
            if (j != i) others.push_back(pairs[j]);
        // Set before the attempt, so that they stay NaN when the remaining points cannot be
        // fitted. A rigid fit of two points is such a case: one point is left and two are needed.
        p.loo_de = p.loo_dn = p.loo_dh = NaN;
        try {
            // Repeats the whole fit without this point, so the work grows with one extra fit per
            // point. The prediction is still measured in the full fit's frame, which keeps it
            // comparable with the residual above.
            const Core o = fit_core(sp, others);
            difference(r.correction, pairs[i].known, o.corr.apply(pairs[i].raw), p.loo_de,
                       p.loo_dn, p.loo_dh);
            if (!vert) p.loo_dh = NaN;
        } catch (const Error&) {
            // The others alone cannot carry the model: no prediction.
        }
        const double hz = std::hypot(p.de, p.dn), loo = std::hypot(p.loo_de, p.loo_dn);
        // Judged by the prediction from the other points, not by the residual, because a bad point
        // pulls the full fit towards itself and can hide its own error.
        p.flagged = std::isfinite(loo) && std::isfinite(r.tolerance) && loo > r.tolerance;
        s2 += hz * hz;
        r.max = std::max(r.max, hz);
        // Points without a prediction are left out of both the sum and the count, so loo_rms
        // averages only over those that have one.
        if (std::isfinite(loo)) {
            l2 += loo * loo;
            r.loo_max = std::max(r.loo_max, loo);
            ++loo_n;
        }
        if (vert) {
            h2 += p.dh * p.dh;
            r.max_h = std::max(r.max_h, std::fabs(p.dh));
        }
        r.points.push_back(std::move(p));
    }
    const double n = static_cast<double>(pairs.size());
    // The number of points cannot be zero here, as fit_core has already refused an empty list. The
    // mean is over points, not over the redundancy, so it differs from sigma0.
    r.rms = std::sqrt(s2 / n);
    r.loo_rms = loo_n > 0 ? std::sqrt(l2 / loo_n) : NaN;
    // Replaces the starting 0, which would read as perfect predictions when there were none.
    if (loo_n == 0) r.loo_max = NaN;
    r.rms_h = vert ? std::sqrt(h2 / n) : NaN;
    if (!vert) r.max_h = NaN;
    return r;
}

}  // namespace griv

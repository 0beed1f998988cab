#include "geodesy/cassini_soldner.hpp"

#include <cmath>
#include <limits>

namespace griv {

namespace {
// sqrt(x^2 + y^2) without hypot's guard against overflow, which these
// arguments (at most about 1e16) never need, at a fraction of its cost.
inline double hyp(double x, double y) { return std::sqrt(x * x + y * y); }
}  // namespace

MeridianArc::MeridianArc(double a, double f) : a_(a), e2_(f * (2.0 - f)) {
    const double n = f / (2.0 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    A_ = a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    c_[0] = 0.0;
    c_[1] = -1.5 * n + 9.0 / 16.0 * n3 - 3.0 / 32.0 * n5;
    c_[2] = 15.0 / 16.0 * n2 - 15.0 / 32.0 * n4 + 135.0 / 2048.0 * n6;
    c_[3] = -35.0 / 48.0 * n3 + 105.0 / 256.0 * n5;
    c_[4] = 315.0 / 512.0 * n4 - 189.0 / 512.0 * n6;
    c_[5] = -693.0 / 1280.0 * n5;
    c_[6] = 1001.0 / 2048.0 * n6;
}

double MeridianArc::length(double phi) const {
    // Clenshaw's sum of c_j sin(2 j phi).
    const double x = 2.0 * std::cos(2.0 * phi);
    double u0 = 0.0, u1 = 0.0;
    for (int j = 6; j >= 1; --j) {
        const double t = x * u0 - u1 + c_[j];
        u1 = u0;
        u0 = t;
    }
    return A_ * (phi + u0 * std::sin(2.0 * phi));
}

double MeridianArc::latitude(double arc) const {
    double phi = arc / A_;
    for (int i = 0; i < 6; ++i) {
        const double s = std::sin(phi);
        const double w = 1.0 - e2_ * s * s;
        const double d = (arc - length(phi)) * w * std::sqrt(w) / (a_ * (1.0 - e2_));
        phi += d;
        if (!(std::fabs(d) >= 1e-16)) break;
    }
    return phi;
}

CassiniSoldner::CassiniSoldner(double a, double f, double lam0, double phi0)
    : f_(f),
      b_(a * (1.0 - f)),
      ep2_(f * (2.0 - f) / ((1.0 - f) * (1.0 - f))),
      lam0_(lam0),
      y0_(0.0),
      arc_(a, f) {
    y0_ = arc_.length(phi0);
    quarter_ = arc_.length(M_PI / 2.0);
}

void CassiniSoldner::integrals(double sigma, double ssig, double csig, double k2, double& length,
                               double& lon) const {
    // Along the geodesic from its vertex, with u = sin^2 t:
    //   ds/dt = b sqrt(1 + k2 cos^2 t) = b G sqrt(1 - m u),  m = k2 / (1 + k2)
    //   the longitude term's integrand (2 - f) / (1 + (1 - f) sqrt(1 + k2 cos^2 t)),
    // both expanded to u^3 (m u < 2e-4 within 1000 km) and integrated with
    // P_j = int_0^sigma sin^2j t dt.
    const double G = std::sqrt(1.0 + k2), m = k2 / (1.0 + k2);
    const double s2 = ssig * ssig;
    const double P0 = sigma;
    const double P1 = (P0 - ssig * csig) / 2.0;
    const double P2 = (3.0 * P1 - ssig * s2 * csig) / 4.0;
    const double P3 = (5.0 * P2 - ssig * s2 * s2 * csig) / 6.0;
    length = G * (P0 - m / 2.0 * P1 - m * m / 8.0 * P2 - m * m * m / 16.0 * P3);
    const double q = (1.0 - f_) * G, r = q / (1.0 + q);
    const double h1 = r * m / 2.0;
    const double h2 = m * m * (r / 8.0 + r * r / 4.0);
    const double h3 = m * m * m * (r / 16.0 + r * r / 8.0 + r * r * r / 8.0);
    lon = (2.0 - f_) / (1.0 + q) * (P0 + h1 * P1 + h2 * P2 + h3 * P3);
}

CassiniSoldner::Latitude CassiniSoldner::latitude(double phi) const {
    const double tb = (1.0 - f_) * std::tan(phi);
    const double cb = 1.0 / hyp(1.0, tb);
    return {tb * cb, cb};
}

void CassiniSoldner::forward(double lam, double phi, double& x, double& y) const {
    forward_at(latitude(phi), lam, x, y);
}

void CassiniSoldner::forward_at(const Latitude& t, double lam, double& x, double& y) const {
    const double dl = std::remainder(lam - lam0_, 2.0 * M_PI);
    // The projection covers the hemisphere about the central meridian.
    if (!(std::fabs(dl) < M_PI / 2.0)) {
        x = y = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double sb = t.sb, cb = t.cb;
    // Near the meridian lambda ~ omega (1 - f cos^2 beta): the start is
    // within ~1e-7 rad at 200 km, two steps from the last bit.
    double omega = dl / (1.0 - f_ * cb * cb), length = 0.0, sbf = 0.0, cbf = 1.0;
    for (int i = 0; i < 8; ++i) {
        const double so = std::sin(omega), co = std::cos(omega);
        const double r = hyp(sb, cb * co);
        sbf = sb / r;  // the foot's reduced latitude
        cbf = cb * co / r;
        const double ssig = cb * so, csig = std::sqrt(1.0 - ssig * ssig);
        const double sigma = std::asin(ssig);
        double lon = 0.0;
        integrals(sigma, ssig, csig, ep2_ * sbf * sbf, length, lon);
        // lambda(omega) = omega - f sin(alpha0) I, sin(alpha0) = cos(beta_foot);
        // the derivative keeps the integrand's value at sigma and drops the
        // foot's slow change (a factor f sigma^2 in the convergence).
        const double F = omega - f_ * cbf * lon - dl;
        const double g = std::sqrt(1.0 + ep2_ * sbf * sbf * csig * csig);
        const double dF = 1.0 - f_ * cbf * (2.0 - f_) / (1.0 + (1.0 - f_) * g) * cb * co / csig;
        const double d = F / dF;
        omega -= d;
        if (!(std::fabs(d) >= 1e-16)) break;
    }
    x = b_ * length;
    y = arc_.length(std::atan2(sbf, (1.0 - f_) * cbf)) - y0_;
}

void CassiniSoldner::reverse(double x, double y, double& lam, double& phi) const {
    // A foot beyond a pole, or a perpendicular longer than a quarter of a
    // great circle, is no point of the projection.
    if (!(std::fabs(y0_ + y) <= quarter_ && std::fabs(x) < b_ * M_PI / 2.0)) {
        lam = phi = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double phif = arc_.latitude(y0_ + y);
    const double bf = std::atan((1.0 - f_) * std::tan(phif));
    const double sbf = std::sin(bf), cbf = std::cos(bf);
    const double k2 = ep2_ * sbf * sbf;
    double sigma = x / (b_ * std::sqrt(1.0 + k2)), lon = 0.0;
    for (int i = 0; i < 8; ++i) {
        const double ssig = std::sin(sigma), csig = std::cos(sigma);
        double length = 0.0;
        integrals(sigma, ssig, csig, k2, length, lon);
        const double d = (length - x / b_) / std::sqrt(1.0 + k2 * csig * csig);
        sigma -= d;
        if (!(std::fabs(d) >= 1e-17)) break;
    }
    const double ssig = std::sin(sigma), csig = std::cos(sigma);
    double length = 0.0;
    integrals(sigma, ssig, csig, k2, length, lon);
    const double beta = std::asin(sbf * csig);
    const double omega = std::atan2(ssig, cbf * csig);
    lam = lam0_ + omega - f_ * cbf * lon;
    phi = std::atan(std::tan(beta) / (1.0 - f_));
}

}  // namespace griv

#include "geodesy/geocentric.hpp"

#include <cmath>

namespace griv {

namespace {
// sqrt(x^2 + y^2) without hypot's guard against overflow, which these
// arguments (at most about 1e16) never need, at a fraction of its cost.
inline double hyp(double x, double y) { return std::sqrt(x * x + y * y); }
}  // namespace

Geocentric::Geocentric(double a, double f)
    : a_(a), f_(f), b_(a * (1.0 - f)), e2_(f * (2.0 - f)), ep2_(e2_ / ((1.0 - f) * (1.0 - f))) {}

void Geocentric::forward(double lam, double phi, double h, double& X, double& Y, double& Z) const {
    const double s = std::sin(phi), c = std::cos(phi);
    const double N = a_ / std::sqrt(1.0 - e2_ * s * s);
    X = (N + h) * c * std::cos(lam);
    Y = (N + h) * c * std::sin(lam);
    Z = (N * (1.0 - e2_) + h) * s;
}

void Geocentric::reverse(double X, double Y, double Z, double& lam, double& phi, double& h) const {
    const double p = hyp(X, Y);
    lam = p == 0.0 ? 0.0 : std::atan2(Y, X);
    if (p == 0.0) {
        phi = Z < 0 ? -M_PI / 2.0 : M_PI / 2.0;
        h = std::fabs(Z) - b_;
        return;
    }
    // Bowring: tan(beta) = (1 - f) tan(phi), refined by a second pass from
    // the latitude of the first. Each pass multiplies the error by about e^4.
    double tb = Z * a_ / (p * b_);
    double sphi = 0.0, cphi = 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        const double cb = 1.0 / std::sqrt(1.0 + tb * tb), sb = tb * cb;
        const double num = Z + ep2_ * b_ * sb * sb * sb;
        const double den = p - e2_ * a_ * cb * cb * cb;
        const double r = hyp(num, den);
        sphi = num / r;
        cphi = den / r;
        tb = (1.0 - f_) * sphi / cphi;
    }
    phi = std::atan2(sphi, cphi);
    // Well conditioned at every latitude.
    h = p * cphi + Z * sphi - a_ * std::sqrt(1.0 - e2_ * sphi * sphi);
}

}  // namespace griv

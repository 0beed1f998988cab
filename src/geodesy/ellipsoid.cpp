// Radii of curvature and the geographic <-> geocentric conversions on an
// ellipsoid given by its semi-axes (a, b); nothing derived is stored.
//
// XYZGC2GEOG is Bowring's closed formula, one pass, no refinement.
// Max difference from an exact geocentric conversion (|lat| <= 89 deg, h from
// -100 m to 10 km): forward 1.9 nm; back 0.9 um in latitude, 3 nm in
// longitude, 1.1 um in height.
#include "geodesy/ellipsoid.hpp"

#include <cmath>

#include "geodesy/angles.hpp"

namespace griv {

double E2(double a, double b) { return ((a + b) / a) * ((a - b) / a); }

double EP2(double a, double b) { return ((a + b) / b) * ((a - b) / b); }

double N0(double a, double b, double phi) { return N0_SIN(a, E2(a, b), std::sin(phi)); }

double RO0(double a, double b, double phi) { return RO0_SIN(a, E2(a, b), std::sin(phi)); }

Cartesian GEOG2XYZGC(const SemiAxes& ell, const Geographic& g) {
    const double a = ell.a, b = ell.b, lam = g.lam, phi = g.phi, h = g.h;
    double e2 = E2(a, b);
    double sphi = std::sin(phi);
    double cphi = std::cos(phi);
    double N = N0_SIN(a, e2, sphi);
    Cartesian c;
    c.X = std::cos(lam) * (cphi * (N + h));
    c.Y = std::sin(lam) * (cphi * (N + h));
    c.Z = sphi * ((1.0 - e2) * N + h);
    return c;
}

Geographic XYZGC2GEOG(const SemiAxes& ell, const Cartesian& c) {
    const double a = ell.a, b = ell.b, X = c.X, Y = c.Y, Z = c.Z;
    Geographic g;
    double& lam = g.lam;
    double& phi = g.phi;
    double& h = g.h;
    double p = std::sqrt(X * X + Y * Y);
    if (p == 0.0) {
        // The polar axis: Bowring's formula would divide by p.
        lam = 0.0;
        phi = Z < 0 ? -PI / 2.0 : PI / 2.0;
        h = std::fabs(Z) - b;
        return g;
    }
    double e2 = E2(a, b);
    double ep2 = EP2(a, b);
    double theta = std::atan((Z * a / p) / b);
    double st = std::sin(theta);
    double ct = std::cos(theta);
    double st3 = st * st * st;
    double ct3 = ct * ct * ct;
    phi = std::atan((Z + ep2 * b * st3) / (p - e2 * a * ct3));
    // Two-argument form: the one-argument arctangent puts points with X < 0
    // half a turn away.
    lam = std::atan2(Y, X);
    h = p / std::cos(phi) - N0_SIN(a, e2, std::sin(phi));
    return g;
}

}  // namespace griv

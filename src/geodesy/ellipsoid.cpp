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

void GEOG2XYZGC(double lam, double phi, double h, double a, double b, double& X, double& Y,
                double& Z) {
    double e2 = E2(a, b);
    double sphi = std::sin(phi);
    double cphi = std::cos(phi);
    double N = N0_SIN(a, e2, sphi);
    X = std::cos(lam) * (cphi * (N + h));
    Y = std::sin(lam) * (cphi * (N + h));
    Z = sphi * ((1.0 - e2) * N + h);
}

void XYZGC2GEOG(double& lam, double& phi, double& h, double a, double b, double X, double Y,
                double Z) {
    double p = std::sqrt(X * X + Y * Y);
    if (p == 0.0) {
        // The polar axis: Bowring's formula would divide by p.
        lam = 0.0;
        phi = Z < 0 ? -PI / 2.0 : PI / 2.0;
        h = std::fabs(Z) - b;
        return;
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
}

}  // namespace griv

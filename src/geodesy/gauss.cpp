// Gauss (transverse Mercator) projection, closed form, one pass: a spherical
// transverse Mercator in xi, eta corrected to second order in the ellipsoid,
// scale 0.9996 on the central meridian.
// Max northing difference from the exact transverse Mercator (Hayford, Bessel,
// WGS84, 36-47 deg N): 0.10 mm at 1 deg from the central meridian; 6.2 mm at
// 3 deg, 42 deg N; 8.3 mm at 3 deg, 36 deg N; 13 cm at 6 deg. Easting 0.003 mm
// at 1 deg, 0.69 mm at 3 deg; convergence 0.053", scale 3.9e-7 at 3 deg.
// GAUSSG's distance on the ground from the exact inverse (36-47 deg N): 1.45 mm
// within 100 km of the central meridian, 7.4 mm within 250 km, 10.4 cm within
// 500 km; 0.72 mm on the meridian itself, where only the arc inversion from
// PHIB's starting latitude is at work.
// GAUSSG(GGAUSS(p)) returns p to 1.8 mm on the ground up to 3 deg, 33 mm at 6.
#include "geodesy/gauss.hpp"

#include <cmath>

#include "geodesy/ellipsoid.hpp"

namespace griv {

namespace {

struct ArcCoefficients {
    double A0, A2, A4, A6, A8, A10;
};

// Meridian arc series in powers of e^2 up to e^10; all fractions are exact doubles.
ArcCoefficients arc_coefficients(double a, double b) {
    double e2 = E2(a, b);
    double e4 = e2 * e2;
    double e6 = e2 * e2 * e2;
    double e8 = e2 * e2 * e2 * e2;
    double e10 = e2 * e2 * e2 * e2 * e2;
    double f0 = a * (1.0 - e2);
    ArcCoefficients k;
    k.A0 = f0 * (1.0 + 0.75 * e2 + 0.703125 * e4 + 0.68359375 * e6 + 0.67291259765625 * e8 +
                 0.6661834716796875 * e10);
    k.A2 = f0 * (0.75 * e2 + (15.0 / 16.0) * e4 + (525.0 / 512.0) * e6 + (2205.0 / 2048.0) * e8 +
                 (72765.0 / 65536.0) * e10);
    k.A4 = f0 * ((15.0 / 64.0) * e4 + (105.0 / 256.0) * e6 + (2205.0 / 4096.0) * e8 +
                 (10395.0 / 16384.0) * e10);
    k.A6 = f0 * ((35.0 / 512.0) * e6 + (315.0 / 2048.0) * e8 + (31185.0 / 131072.0) * e10);
    k.A8 = f0 * ((315.0 / 16384.0) * e8 + (3465.0 / 65536.0) * e10);
    k.A10 = f0 * ((693.0 / 131072.0) * e10);
    return k;
}

// The coefficients of the program's three ellipsoids, computed once on first
// use; any other ellipsoid has them computed on each call.
const ArcCoefficients& arc_of(double a, double b, ArcCoefficients& other) {
    static const ArcCoefficients KNOWN[] = {arc_coefficients(HAYFORD.a, HAYFORD.b),
                                            arc_coefficients(BESSEL.a, BESSEL.b),
                                            arc_coefficients(WGS84_ELL.a, WGS84_ELL.b)};
    if (a == HAYFORD.a && b == HAYFORD.b) return KNOWN[0];
    if (a == BESSEL.a && b == BESSEL.b) return KNOWN[1];
    if (a == WGS84_ELL.a && b == WGS84_ELL.b) return KNOWN[2];
    other = arc_coefficients(a, b);
    return other;
}

double arc(const ArcCoefficients& k, double phi) {
    return k.A0 * phi - (k.A2 / 2.0) * std::sin(2.0 * phi) + (k.A4 / 4.0) * std::sin(4.0 * phi) -
           (k.A6 / 6.0) * std::sin(6.0 * phi) + (k.A8 / 8.0) * std::sin(8.0 * phi) -
           (k.A10 / 10.0) * std::sin(10.0 * phi);
}

}  // namespace

double BPHI(const SemiAxes& ell, double phi) {
    const double a = ell.a, b = ell.b;
    ArcCoefficients other;
    return arc(arc_of(a, b, other), phi);
}

// Deliberately A2/A0, A4/A0, ... rather than the true reversion: only a
// starting latitude (~0.14 deg north in Italy) that GAUSSG corrects through
// the BPHI residual, and GAUSSG's truncated series are tuned to it.
double PHIB(const SemiAxes& ell, double S) {
    const double a = ell.a, b = ell.b;
    ArcCoefficients other;
    const ArcCoefficients& k = arc_of(a, b, other);
    double phi0 = S / k.A0;
    return phi0 + (k.A2 / k.A0) * std::sin(2.0 * phi0) - (k.A4 / k.A0) * std::sin(4.0 * phi0) +
           (k.A6 / k.A0) * std::sin(6.0 * phi0) - (k.A8 / k.A0) * std::sin(8.0 * phi0) +
           (k.A10 / k.A0) * std::sin(10.0 * phi0);
}

GaussLatitude GAUSS_LATITUDE(const SemiAxes& ell, double phi) {
    const double a = ell.a, b = ell.b;
    GaussLatitude t;
    t.c = std::cos(phi);
    t.s = std::sin(phi);
    t.nu = N0_SIN(a, E2(a, b), t.s);
    t.B = BPHI(ell, phi);
    return t;
}

GridPoint GGAUSS_AT(const SemiAxes& ell, const GaussLatitude& t, const LonLat& p) {
    const double a = ell.a, b = ell.b, dl = p.lam, phi = p.phi;
    GridPoint g;
    double& E = g.E;
    double& N = g.N;
    double& gamma = g.gamma;
    double& k = g.k;
    double e2 = E2(a, b);
    double ep2 = EP2(a, b);
    double c = t.c;
    double s = t.s;
    double sl = std::sin(dl);
    double eta = std::atan2(s / c, std::cos(dl)) - phi;
    double xi = std::log((c * sl + 1.0) / (1.0 - c * sl)) / 2.0;
    double z = c * c * ep2;
    double nu = t.nu;
    N = (t.B + (xi * xi * z / 2.0 + 1.0) * nu * eta) * GAUSS_K0;
    E = ((xi * xi * z / 6.0 + 1.0) * nu * xi) * GAUSS_K0;
    double dl2 = dl * dl;
    double dl3 = dl * dl * dl;
    gamma = s * dl + c * c * dl3 * s / 3.0;
    k = ((c * c * e2 / (1.0 - e2) + 1.0) * c * c * dl2 / 2.0 + 1.0) * GAUSS_K0;
    return g;
}

GridPoint GGAUSS(const SemiAxes& ell, const LonLat& p) {
    return GGAUSS_AT(ell, GAUSS_LATITUDE(ell, p.phi), p);
}

LonLat GAUSSG(const SemiAxes& ell, double E, double N) {
    const double a = ell.a, b = ell.b;
    LonLat out;
    double& dl = out.lam;
    double& phi = out.phi;
    double ep2 = EP2(a, b);
    double y = N / GAUSS_K0;
    double x = E / GAUSS_K0;
    double phi1 = PHIB(ell, y);
    double c1 = std::cos(phi1);
    double s1 = std::sin(phi1);
    double z1 = c1 * c1 * ep2;
    double nu1 = N0_SIN(a, E2(a, b), s1);
    double xp = x / nu1;
    double yp = (y - BPHI(ell, phi1)) / nu1;
    double psi = (1.0 - xp * xp * z1 / 6.0) * xp;
    double phip = (1.0 - xp * xp * z1 / 2.0) * yp + phi1;
    dl = std::atan2(std::exp(psi) - std::exp(-psi), 2.0 * std::cos(phip));
    double phi2 = std::atan2(std::sin(phip) * std::cos(dl), std::cos(phip));
    phi =
        (phi2 - phi1) * ((c1 * c1 * ep2 + 1.0) - (phi2 - phi1) * s1 * 3.0 * ep2 * c1 / 2.0) + phi1;
    return out;
}

}  // namespace griv

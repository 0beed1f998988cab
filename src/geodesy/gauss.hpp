// Gauss (transverse Mercator) projection in closed form, scale 0.9996 on the
// central meridian, no false easting or northing.
// Max northing difference from the exact transverse Mercator: 0.10 mm at 1 deg
// from the central meridian, 6.2 mm at 3 deg and 42 deg N, 8.3 mm at 3 deg and
// 36 deg N. GAUSSG from the exact inverse: 1.5 mm within 100 km of the
// central meridian, 7.4 mm within 250 km, 10.4 cm at 500 km (36-47 deg N);
// round trip to 1.8 mm within 3 deg (see gauss.cpp).
#pragma once

namespace griv {

inline constexpr double GAUSS_K0 = 0.9996;

double BPHI(double a, double b, double phi);  // meridian arc from the equator
double PHIB(double a, double b, double S);    // first approximation of its inverse

void GGAUSS(double a, double b, double dl, double phi, double& E, double& N, double& gamma,
            double& k);
void GAUSSG(double a, double b, double E, double N, double& dl, double& phi);

// The terms of GGAUSS that depend on the latitude alone, shared by the zones
// of one datum: cos and sin of phi, N0(phi) and BPHI(phi).
struct GaussLatitude {
    double c, s, nu, B;
};
GaussLatitude GAUSS_LATITUDE(double a, double b, double phi);
// GGAUSS with those terms for this (a, b, phi) already at hand; same bits.
void GGAUSS_AT(double a, double b, const GaussLatitude& t, double dl, double phi, double& E,
               double& N, double& gamma, double& k);

}  // namespace griv

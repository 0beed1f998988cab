// Gauss (transverse Mercator) projection in closed form, scale 0.9996 on the
// central meridian, no false easting or northing.
// Max northing difference from the exact transverse Mercator: 0.10 mm at 1 deg
// from the central meridian, 6.2 mm at 3 deg and 42 deg N, 8.3 mm at 3 deg and
// 36 deg N. GAUSSG from the exact inverse: 1.5 mm within 100 km of the
// central meridian, 7.4 mm within 250 km, 10.4 cm at 500 km (36-47 deg N);
// round trip to 1.8 mm within 3 deg (see gauss.cpp).
#pragma once

#include "geodesy/coordinates.hpp"

namespace griv {

inline constexpr double GAUSS_K0 = 0.9996;

double BPHI(const SemiAxes& ell, double phi);  // meridian arc (m) from the equator to phi (rad)
double PHIB(const SemiAxes& ell, double S);    // first approximation of its inverse (rad)

// p.lam: longitude from the central meridian, p.phi: latitude -> the grid
// point (E from the central meridian, N from the equator, both times 0.9996).
GridPoint GGAUSS(const SemiAxes& ell, const LonLat& p);
// E from the central meridian, N from the equator (m) -> longitude from the
// central meridian and latitude.
LonLat GAUSSG(const SemiAxes& ell, double E, double N);

// The terms of GGAUSS that depend on the latitude alone, shared by the zones
// of one datum: cos and sin of phi, N0(phi) and BPHI(phi).
struct GaussLatitude {
    double c, s, nu, B;
};
GaussLatitude GAUSS_LATITUDE(const SemiAxes& ell, double phi);
// GGAUSS with those terms for this ellipsoid and p.phi already at hand; same
// bits.
GridPoint GGAUSS_AT(const SemiAxes& ell, const GaussLatitude& t, const LonLat& p);

}  // namespace griv

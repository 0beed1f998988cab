// Cassini-Soldner rectangular coordinates about an origin (lam0, phi0).
// Max difference from the geodesic Cassini-Soldner on Bessel: GEORET 0.38 mm
// within 100 km of the origin, 9 mm to 200 km, 1.5 m to 550 km, 48 m to
// 1050 km; RETGEO (fed exact X, Y) 8 um to 100 km, 0.5 mm to 200 km, 0.22 m
// to 550 km, 12.5 m to 1050 km (see cassini.cpp).
#pragma once

#include "geodesy/coordinates.hpp"

namespace griv {

// The point (longitude from the meridian the origin's counts from) -> X
// northward, Y eastward of the origin.
CassiniPoint GEORET(const SemiAxes& ell, const Origin& o, const LonLat& p);
// The terms of GEORET's first foot-point pass that depend on the latitude
// alone, shared by every origin on one datum: sin^2, N0, sin(2 phi), RO0.
struct CassiniLatitude {
    double sp2, nu, s2p, rho;
};
CassiniLatitude CASSINI_LATITUDE(const SemiAxes& ell, double phi);
// GEORET with those terms for this ellipsoid and p.phi already at hand; same
// bits.
CassiniPoint GEORET_AT(const SemiAxes& ell, const Origin& o, const CassiniLatitude& t,
                       const LonLat& p);

// And back: X northward, Y eastward of the origin -> the point.
LonLat RETGEO(const SemiAxes& ell, const Origin& o, const CassiniPoint& c);

}  // namespace griv

// Ellipsoids as (a, b) pairs, radii of curvature, geographic <-> geocentric.
// Max difference from an exact geocentric conversion: 1.9 nm forward, 1.1 um
// back in height and 0.9 um in latitude for heights up to 10 km.
#pragma once

#include <cmath>

#include "geodesy/coordinates.hpp"

namespace griv {

// The closed formulas take (a, b), b rounded to the millimetre as the survey
// documents give it; the exact ones take a and 1/rf, the defining pair.
struct Ellipsoid {
    double a;   // semi-major axis, m
    double b;   // semi-minor axis, m
    double rf;  // inverse flattening

    constexpr SemiAxes axes() const { return {a, b}; }
};

inline constexpr Ellipsoid HAYFORD{6378388.0, 6356911.946, 297.0};
inline constexpr Ellipsoid BESSEL{6377397.155, 6356078.963, 299.1528128};
inline constexpr Ellipsoid WGS84_ELL{6378137.0, 6356752.314, 298.257223563};
inline constexpr Ellipsoid GRS80{6378137.0, 6356752.314, 298.257222101};

double E2(double a, double b);   // first eccentricity squared ((a+b)/a)((a-b)/a)
double EP2(double a, double b);  // second eccentricity squared ((a+b)/b)((a-b)/b)

double N0(double a, double b, double phi);   // prime-vertical radius of curvature
double RO0(double a, double b, double phi);  // meridian radius of curvature

// N0 and RO0 from sin(phi) already at hand and e2 = E2(a, b): the same
// operations in the same order, so the same bits.
inline double N0_SIN(double a, double e2, double sphi) {
    double w = 1.0 - sphi * sphi * e2;
    return a / std::sqrt(w);
}
inline double RO0_SIN(double a, double e2, double sphi) {
    double w = 1.0 - sphi * sphi * e2;
    return (1.0 - e2) * a / (std::sqrt(w) * w);
}

// Geographic -> geocentric on the frame whose X axis lies in the meridian the
// longitude counts from.
Cartesian GEOG2XYZGC(const SemiAxes& ell, const Geographic& g);
// Bowring's closed formula, one pass. On the polar axis: longitude 0,
// latitude +-90 degrees by the sign of Z, height |Z| - b.
Geographic XYZGC2GEOG(const SemiAxes& ell, const Cartesian& p);

}  // namespace griv

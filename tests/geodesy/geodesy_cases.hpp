// Shared by the geodesy tests: degrees to radians and the three ellipsoids.
#pragma once

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"

namespace griv {

inline double deg(double d) { return d * PI / 180.0; }

struct NamedEllipsoid {
    const char* name;
    Ellipsoid e;
};
inline const NamedEllipsoid ELLIPSOIDS[] = {
    {"Hayford", HAYFORD}, {"Bessel", BESSEL}, {"WGS84", WGS84_ELL}};

}  // namespace griv

// Shared by the geodesy tests: degrees to radians, the angle text as a
// string and the three ellipsoids.
#pragma once

#include <string>

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"

namespace griv {

inline double deg(double d) { return d * PI / 180.0; }

// The 14-character text s DD^MM'SS.SSS" of x (radians), as PUT_R2G writes it.
inline std::string angle_text(double x) {
    char t[R2G_WIDTH];
    PUT_R2G(t, x);
    return std::string(t, R2G_WIDTH);
}

struct NamedEllipsoid {
    const char* name;
    Ellipsoid e;
};
inline const NamedEllipsoid ELLIPSOIDS[] = {
    {"Hayford", HAYFORD}, {"Bessel", BESSEL}, {"WGS84", WGS84_ELL}};

}  // namespace griv

// The small values the closed formulas of geodesy/ take and return: an
// ellipsoid's semi-axes, a point's longitude and latitude (and height), a
// geocentric position, the origin of a cadastral system, a Cassini-Soldner
// point and a Gauss grid point with its convergence and scale. Angles in
// radians, lengths in metres; which meridian a longitude counts from is the
// caller's, as each routine's header says.
#pragma once

namespace griv {

// An ellipsoid as the closed formulas take it: b rounded to the millimetre as
// the survey documents give it (Ellipsoid::axes()).
struct SemiAxes {
    double a;  // semi-major axis, m
    double b;  // semi-minor axis, m
};

// A point on the ellipsoid.
struct LonLat {
    double lam;  // longitude, rad, east positive
    double phi;  // latitude, rad, north positive
};

// A point on or above the ellipsoid.
struct Geographic {
    double lam;  // longitude, rad, east positive
    double phi;  // latitude, rad, north positive
    double h;    // height above the ellipsoid, m
};

// Geocentric Cartesian coordinates on one datum's frame, m: X in the plane of
// the meridian longitudes count from, Z toward the north pole.
struct Cartesian {
    double X, Y, Z;
};

// The origin of a Cassini-Soldner system.
struct Origin {
    double lam0;  // longitude, rad
    double phi0;  // latitude, rad
};

// Cassini-Soldner rectangular coordinates about an origin.
struct CassiniPoint {
    double X;  // northward along the central meridian, m
    double Y;  // eastward, m
};

// A point of a Gauss (transverse Mercator) grid, without false origin.
struct GridPoint {
    double E;      // easting from the central meridian, m
    double N;      // northing from the equator, m
    double gamma;  // meridian convergence, rad, positive east of the central meridian
    double k;      // point scale factor
};

}  // namespace griv

// Cassini-Soldner on the ellipsoid, geodesic definition: y is the meridian arc
// from the origin to the foot of the geodesic through the point that meets
// the central meridian at a right angle, x the length of that geodesic.
//
// The foot is the geodesic's vertex, so on the auxiliary sphere
// tan(beta_foot) = tan(beta) / cos(omega) and sin(sigma) = cos(beta)
// sin(omega); the longitude and length integrals of the geodesic are summed
// in closed form in powers of sin^2 over the short arc, and omega is found
// by Newton's method. Measured against GeographicLib's CassiniSoldner on
// Bessel about every cadastral origin (tests/geodesy): 5 nm both ways to
// 200 km from the origin, 5 nm to 1000 km.
#pragma once

namespace griv {

// The meridian arc from the equator, Helmert's series in n to sixth order.
class MeridianArc {
public:
    MeridianArc(double a, double f);
    double length(double phi) const;     // phi in radians -> m
    double latitude(double arc) const;   // m -> radians, by Newton's method

private:
    double a_, e2_, A_, c_[7];
};

class CassiniSoldner {
public:
    // a: semi-major axis (m), f: flattening; lam0, phi0: the origin (radians).
    CassiniSoldner(double a, double f, double lam0, double phi0);

    // lam, phi (radians) -> x eastward, y northward of the origin (m); NaN
    // for a point 90 degrees or more from the central meridian.
    void forward(double lam, double phi, double& x, double& y) const;
    // The reduced latitude's sine and cosine: the terms of forward() that
    // depend on the latitude and the ellipsoid alone, shared by the origins
    // of one datum.
    struct Latitude {
        double sb, cb;
    };
    Latitude latitude(double phi) const;
    // forward() with those terms at hand; the same bits.
    void forward_at(const Latitude& t, double lam, double& x, double& y) const;
    // x eastward, y northward (m) -> lam, phi (radians); NaN outside the
    // projection (a foot beyond a pole, x beyond a quarter great circle).
    void reverse(double x, double y, double& lam, double& phi) const;

private:
    double f_, b_, ep2_, lam0_, y0_, quarter_ = 0.0;  // quarter_: the arc to the pole
    MeridianArc arc_;
    // The geodesic's length / b and longitude term at arc sigma from its
    // vertex, for k2 = e'^2 sin^2(beta_foot).
    void integrals(double sigma, double ssig, double csig, double k2, double& length,
                   double& lon) const;
};

}  // namespace griv

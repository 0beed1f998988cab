// Transverse Mercator on the ellipsoid: Krueger's series in the third
// flattening n to sixth order, as Karney (2011, "Transverse Mercator with an
// accuracy of a few nanometers") gives them.
//
// Measured against GeographicLib's TransverseMercatorExact on Hayford, Bessel,
// WGS84 and GRS80, 35-48 deg N, up to 6 deg from the central meridian
// (tests/geodesy): easting and northing within 5 nm, the inverse within
// 1e-13 deg, convergence within 1e-12 deg, scale within 1e-15.
#pragma once

namespace griv {

class TransverseMercator {
public:
    // a: semi-major axis (m), f: flattening, k0: scale on the central meridian.
    TransverseMercator(double a, double f, double k0);

    // dlam: longitude from the central meridian, phi: latitude (radians) ->
    // x easting, y northing from the equator (m, no false origin), gamma the
    // meridian convergence (radians, positive east of the central meridian
    // in the north), k the point scale factor.
    void forward(double dlam, double phi, double& x, double& y, double& gamma, double& k) const;
    // The terms of forward() that depend on the latitude and the ellipsoid
    // alone: shared by every projection of one point on one ellipsoid.
    struct Latitude {
        double tau, taup, kfactor;
    };
    Latitude latitude(double phi) const;
    // forward() with those terms at hand; the same bits.
    void forward_at(const Latitude& t, double dlam, double& x, double& y, double& gamma,
                    double& k) const;
    // The inverse: x, y (m) -> dlam, phi (radians), gamma, k as above.
    void reverse(double x, double y, double& dlam, double& phi, double& gamma, double& k) const;

    // The same without convergence and scale: the same x, y (dlam, phi) to
    // the last bit, for about a third less work.
    void forward(double dlam, double phi, double& x, double& y) const;
    void forward_at(const Latitude& t, double dlam, double& x, double& y) const;
    void reverse(double x, double y, double& dlam, double& phi) const;

private:
    static constexpr int ORDER = 6;
    double a_, f_, k0_, e2_, e_, A_;  // A_: rectifying radius times k0
    double alpha_[ORDER + 1], beta_[ORDER + 1];
    double tau_prime(double tau) const;  // conformal latitude's tangent from tan(phi)
    double tau_of(double taup) const;    // and back, by Newton's method
    struct Sphere;
    Sphere sphere(const Latitude& t, double dlam) const;
    template <bool Factors>
    void reverse_impl(double x, double y, double& dlam, double& phi, double& gamma,
                      double& k) const;
};

}  // namespace griv

// Exact geographic <-> geocentric conversion on an ellipsoid given by its
// semi-major axis and flattening.
//
// Forward is the closed form. Back is Bowring's formula iterated: two passes
// from his starting reduced latitude. Measured against GeographicLib's
// Geocentric (Vermeille's exact method) over 30-50 deg N, heights -1 km to
// 100 km: 2 nm in height, 2e-16 rad in latitude (tests/geodesy).
#pragma once

namespace griv {

class Geocentric {
public:
    Geocentric(double a, double f);

    // lam, phi in radians, h in metres -> X, Y, Z in metres.
    void forward(double lam, double phi, double h, double& X, double& Y, double& Z) const;
    // X, Y, Z in metres -> lam, phi in radians, h in metres. On the polar
    // axis: lam 0, phi +-pi/2 by the sign of Z.
    void reverse(double X, double Y, double Z, double& lam, double& phi, double& h) const;

    double a() const { return a_; }
    double f() const { return f_; }

private:
    double a_, f_, b_, e2_, ep2_;
};

}  // namespace griv

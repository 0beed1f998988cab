#include "geodesy/ellipsoid.hpp"
namespace griv {
double E2(double, double) { return 0; }
double EP2(double, double) { return 0; }
double N0(double, double, double) { return 0; }
double RO0(double, double, double) { return 0; }
void GEOG2XYZGC(double, double, double, double, double, double& X, double& Y, double& Z) { X = Y = Z = 0; }
void XYZGC2GEOG(double& lam, double& phi, double& h, double, double, double, double, double) { lam = phi = h = 0; }
}  // namespace griv

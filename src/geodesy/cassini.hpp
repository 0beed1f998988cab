// Cassini-Soldner rectangular coordinates about an origin (lam0, phi0).
// Max difference from the geodesic Cassini-Soldner on Bessel: 0.38 mm within
// 100 km of the origin; the RETGEO round trip 0.46 mm at 100 km (see cassini.cpp).
#pragma once

namespace griv {

void GEORET(double& X, double& Y, double lam0, double phi0, double a, double b,
            double lam, double phi);
void RETGEO(double X, double Y, double lam0, double phi0, double a, double b,
            double& lam, double& phi);

}  // namespace griv

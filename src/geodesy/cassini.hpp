// Cassini-Soldner rectangular coordinates about an origin (lam0, phi0).
// Max difference from the geodesic Cassini-Soldner on Bessel: GEORET 0.38 mm
// within 100 km of the origin, 9 mm to 200 km, 1.5 m to 550 km, 48 m to
// 1050 km; RETGEO (fed exact X, Y) 8 um to 100 km, 0.5 mm to 200 km, 0.22 m
// to 550 km, 12.5 m to 1050 km (see cassini.cpp).
#pragma once

namespace griv {

void GEORET(double& X, double& Y, double lam0, double phi0, double a, double b,
            double lam, double phi);
void RETGEO(double X, double Y, double lam0, double phi0, double a, double b,
            double& lam, double& phi);

}  // namespace griv

// Cassini-Soldner rectangular coordinates about an origin (lam0, phi0).
#pragma once

namespace griv {

void GEORET(double& X, double& Y, double lam0, double phi0, double a, double b,
            double lam, double phi);
void RETGEO(double X, double Y, double lam0, double phi0, double a, double b,
            double& lam, double& phi);

}  // namespace griv

#include "geodesy/cassini.hpp"
namespace griv {
void GEORET(double& X, double& Y, double, double, double, double, double, double) { X = Y = 0; }
void RETGEO(double, double, double, double, double, double, double& lam, double& phi) { lam = phi = 0; }
}  // namespace griv

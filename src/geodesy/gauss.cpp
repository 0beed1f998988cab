#include "geodesy/gauss.hpp"
namespace griv {
double BPHI(double, double, double) { return 0; }
double PHIB(double, double, double) { return 0; }
void GGAUSS(double, double, double, double, double& E, double& N, double& gamma, double& k) { E = N = gamma = k = 0; }
void GAUSSG(double, double, double, double, double& dl, double& phi) { dl = phi = 0; }
}  // namespace griv

#include "geodesy/Conversioni.hpp"
namespace griv {
const ShiftParams& SHIFT_PARAMS(Shift) { static const ShiftParams p{}; return p; }
void CONVERTI(Shift, double X1, double Y1, double Z1, double& X2, double& Y2, double& Z2) { X2 = X1; Y2 = Y1; Z2 = Z1; }
}  // namespace griv

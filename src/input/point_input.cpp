#include "input/point_input.hpp"
namespace griv {
bool GCODE(RunState&, std::string& CODICE) { CODICE = "EXIT" + std::string(60, ' '); return false; }
bool IS_EXIT(const std::string&) { return true; }
CoordRead GCOOR(RunState&, char, double& c1, double& c2, double& q) { c1 = c2 = q = 0; return CoordRead::End; }
}  // namespace griv

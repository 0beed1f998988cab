// Point code and coordinate input: GCODE, GCOOR.
#pragma once

#include <string>

#include "chains/run_case.hpp"
#include "console/console.hpp"

namespace griv {

// Reads the 64-character point code; "EXIT" + 60 blanks at end of input.
// Returns false at end of input.
bool GCODE(Console& con, std::string& CODICE);

// Reads latitude/North/X into COORD1, longitude/East/Y into COORD2 and the
// height, asking in the order of the letter's kind. Unreadable and End leave
// all three at 0.
CoordRead GCOOR(Console& con, char selector, double& COORD1, double& COORD2, double& QUOTA);

}  // namespace griv

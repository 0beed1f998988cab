// Point code and coordinate input: GCODE, GCOOR.
#pragma once

#include <string>

namespace griv {

struct RunState;

// Reads the 64-character point code; "EXIT" + 60 blanks at end of input.
// Returns false at end of input.
bool GCODE(RunState& rs, std::string& CODICE);

// True when CODICE is "EXIT" or "exit" followed only by blanks.
bool IS_EXIT(const std::string& CODICE);

enum class CoordRead { Ok, Unreadable, End };

// Reads latitude/North/X into COORD1, longitude/East/Y into COORD2 and the
// height, asking in the order of the letter's kind. Unreadable and End leave
// all three at 0.
CoordRead GCOOR(RunState& rs, char selector, double& COORD1, double& COORD2, double& QUOTA);

}  // namespace griv

// The Z dialogue: print options and the five help pages.
#pragma once

namespace griv {

struct RunState;

// Runs the dialogue once. False when an answer could not be read (the caller
// applies the end-of-input rule); option changes made so far stay in force.
bool OPTIONS_HELP(RunState& rs);

}  // namespace griv

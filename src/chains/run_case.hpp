// The point loop of one input case.
#pragma once

namespace griv {

struct RunState;

// Converts points until the code is EXIT/exit (or the input ends).
void RUN_CASE(RunState& rs, char letter);

}  // namespace griv

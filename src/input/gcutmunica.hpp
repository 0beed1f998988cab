// The MGRS reference prompt of the J input case.
#pragma once

#include <string>

#include "chains/run_case.hpp"
#include "console/console.hpp"

namespace griv {

// Prompts, reads the reference, echoes it to the log, decodes it.
// Ok: lon, lat (ED50, radians), h = 0 and ref (13 characters) are set.
// Unusable: "Errore ricerca CFR" has gone to standard error; outputs untouched.
// End: the answer source is exhausted; nothing echoed, outputs untouched.
RefRead GCUTMUNICA(Console& con, double& lon, double& lat, double& h, std::string& ref);

}  // namespace griv

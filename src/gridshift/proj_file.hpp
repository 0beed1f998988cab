// A PROJ context of its own for one grid file (an NTv2 datum grid, a
// vertical grid): no log, no network, and a file finder that hands PROJ
// exactly the file griv checked. PROJ is told a name of griv's own, unique
// in the process and ending in the file's extension (by which it knows a GTX
// file), so neither its search path nor its grid-list syntax (commas, '@',
// quotes) ever sees the user's path.
#pragma once

#include <proj.h>

#include <string>

namespace griv::gridshift {

struct ProjFile {
    std::string absolute;  // the file PROJ opens
    std::string name;      // what the definition names: +grids=<name>
};

// The file at `absolute` (an absolute path) as PROJ is to know it.
ProjFile proj_file(const std::string& absolute);

// A context that finds `file` and nothing else; `file` must outlive it.
// nullptr when PROJ has no context to give.
PJ_CONTEXT* context_for(const ProjFile& file);

}  // namespace griv::gridshift

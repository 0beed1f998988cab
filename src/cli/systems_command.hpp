// griv systems --proj KEY | --wkt KEY: one system's PROJ string or WKT2
// definition on standard output.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace griv::cli {

struct SystemsOptions {
    std::string proj;  // key whose PROJ string is wanted, empty: none
    std::string wkt;   // key whose WKT is wanted, empty: none
};

// The options of `griv systems`.
void add_systems_options(CLI::App& systems, SystemsOptions& o);

// Whether a definition was asked for (otherwise the command lists the systems).
bool wants_definition(const SystemsOptions& o);

// Prints the definition; exit status 0, or 2 for an unknown key, an MGRS
// system (the message names the UTM system to use), a build without PROJ
// (--wkt) or a failed write.
int run_systems(const SystemsOptions& o);

}  // namespace griv::cli

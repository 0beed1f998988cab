// griv fit: a correction of the library's conversion fitted to control points
// known in two systems, with its report, its JSON and its pictures.
#pragma once

#include <string>

namespace griv::cli {

struct FitOptions {
    std::string from, to;
    std::string source, target;  // the two point lists
    std::string axes;  // a cadastral list's x/y columns: cadastral or gis; empty: cadastral, said
    std::string model = "similarity";
    std::string vertical = "none";
    double tolerance = 0.0;  // m; 0: 3 sigma0
    std::string output;      // FIT.json; empty: none
    std::string residuals;   // GeoJSON of the residuals; empty: none
    std::string plot;        // SVG picture of the residuals; empty: none
};

// Exit status 0 (fitted), 1 (points rejected or unusable for the model), 2
// (usage or file error); the report on standard output, messages on standard error.
int run_fit(const FitOptions& options);

}  // namespace griv::cli

// griv fit: a correction of the library's conversion fitted to control points
// known in two systems, with its report, its JSON and its pictures.
#pragma once

#include <string>
#include <vector>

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
    std::string report;      // the report as an HTML page; empty: none
    // A priori sd (m) of a horizontal coordinate and, after a comma, of a
    // height ("0.01" or "0.01,0.02"); empty: the data's sigma0.
    std::string sigma;
    double alpha = 0.001;              // the w-tests' significance
    std::vector<std::string> exclude;  // codes left out of the fit: check points
    bool strict = false;               // a code in one list only is an error
    std::string lang;                  // "it" or "en"; empty: from the locale
};

// "it" where LC_ALL, LC_MESSAGES or LANG (the first set) starts with "it",
// else "en".
std::string report_language();

// Exit status 0 (fitted), 1 (points rejected or unusable for the model), 2
// (usage or file error); the report on standard output, messages on standard error.
int run_fit(const FitOptions& options);

}  // namespace griv::cli

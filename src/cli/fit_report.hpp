// The report of griv fit, for the terminal and for handing in: parameters,
// sigma0, the global test, Baarda's w-tests, the residual table and, in the
// HTML page, the picture of the residuals; in Italian or English.
#pragma once

#include <string>

#include "griv/fit.hpp"

namespace griv::cli {

enum class Language { English, Italian };

// The plain-text report (standard output of griv fit).
std::string report_text(const FitResult& fit, Language lang);

// A whole HTML page (UTF-8, no outside resources) that prints cleanly on A4:
// the same content as the text, tables of the parameters and residuals, the
// residuals' SVG picture inline.
std::string report_html(const FitResult& fit, Language lang, const std::string& svg);

}  // namespace griv::cli

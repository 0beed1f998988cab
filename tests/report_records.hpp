// The records of one point as the report prints them: the heading, then the
// selected system lines.
#pragma once

#include <string>

#include "report/print_selection.hpp"
#include "report/report_lines.hpp"

namespace griv {

inline void report_records(std::string& out, const PointResult& p, const PrintSelection& sel) {
    REPORT_HEADING(out, p);
    REPORT_LINES(out, p, sel);
}

}  // namespace griv

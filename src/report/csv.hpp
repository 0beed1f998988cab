// The CSV table: header record and one 596-character row per point.
#pragma once

#include <string>

#include "report/point_result.hpp"

namespace griv {

extern const char CSV_HEADER[];  // 647 characters, no line feed

// Appends the point's row, line feed included.
void CSV_ROW(std::string& out, const PointResult& p);

}  // namespace griv

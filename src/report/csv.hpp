// The CSV table: header record and one 596-character row per point.
#pragma once

#include <string>

#include "chains/point_result.hpp"
#include "report/point_fields.hpp"

namespace griv {

extern const char CSV_HEADER[];  // 647 characters, no line feed

// Appends the point's row, line feed included: 596 characters and the line
// feed. A code holding a comma or a double-quote mark is written as one quoted
// field (its 64 characters between double-quote marks, inner marks doubled),
// so that the row keeps its 47 fields; every other code as it is.
void CSV_ROW(std::string& out, const PointResult& p);
// The same, with the fields it shares with the report taken from `fields`.
void CSV_ROW(std::string& out, PointFields& fields);

}  // namespace griv

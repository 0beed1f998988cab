// The report records of one point (heading and the selected system lines),
// and the four line writers.
#pragma once

#include <string>

#include "chains/point_result.hpp"
#include "report/point_fields.hpp"

namespace griv {

struct PrintSelection;

// Each writer appends one record, line feed included.
void SCRIVIG(std::string& out, const char* label34, const std::string& lon14, const char* latLabel5,
             const std::string& lat14, const char* hLabel3, double h);
void SCRIVIP(std::string& out, const char* label19, double east, const char* nLabel3, double north,
             const char* gLabel7, const std::string& gamma14, const char* tLabel5, double tau);
void SCRIVIU(std::string& out, const char* label36, const std::string& ref13);
void SCRIVIC(std::string& out, const char* label36, double X, const char* yLabel3, double Y);

// The heading: the empty record and " codice " with the 64 characters of CODICE.
void REPORT_HEADING(std::string& out, const PointResult& p);
// The selected system lines of the point, in report order.
void REPORT_LINES(std::string& out, const PointResult& p, const PrintSelection& sel);
// The same, with the fields it shares with the CSV row taken from `fields`.
void REPORT_LINES(std::string& out, PointFields& fields, const PrintSelection& sel);

}  // namespace griv

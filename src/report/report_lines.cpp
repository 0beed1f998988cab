#include "report/report_lines.hpp"
namespace griv {
void SCRIVIG(std::string&, const char*, const std::string&, const char*, const std::string&, const char*, double) {}
void SCRIVIP(std::string&, const char*, double, const char*, double, const char*, const std::string&, const char*, double) {}
void SCRIVIU(std::string&, const char*, const std::string&) {}
void SCRIVIC(std::string&, const char*, double, const char*, double) {}
void REPORT_RECORDS(std::string&, const PointResult&, const PrintSelection&) {}
}  // namespace griv

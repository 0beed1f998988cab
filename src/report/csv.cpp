#include "report/csv.hpp"
namespace griv {
const char CSV_HEADER[] = "";
void CSV_ROW(std::string&, const PointResult&) {}
}  // namespace griv

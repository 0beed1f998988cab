#include "chains/convert.hpp"
namespace griv {
PointResult CONVERT_POINT(char, std::string_view, double, double, double, std::string_view) { return {}; }
}  // namespace griv

#include "grid/mgrs_encoder.hpp"
namespace griv {
std::string MGRS(double, double) { return MGRS_NONE; }
}  // namespace griv

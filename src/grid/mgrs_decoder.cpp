#include "grid/mgrs_decoder.hpp"
namespace griv {
std::string MGRS_ANSWER(std::string_view) { return MGRS_DEFAULT; }
bool DECODE_MGRS(std::string_view, double&, double&) { return false; }
}  // namespace griv

#include "input/numeric_field.hpp"
namespace griv {
bool PARSE_NUMBER(std::string_view, double& v) { v = 0; return false; }
std::string ECHO_NUMBER(double) { return std::string(16, '*'); }
}  // namespace griv

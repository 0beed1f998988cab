#include "report/fixed_field.hpp"
namespace griv {
void APPEND_F(std::string& out, double, int w, int) { out.append(w, '*'); }
}  // namespace griv

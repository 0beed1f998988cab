#include "chains/run_case.hpp"
namespace griv {
void RUN_CASE(RunState&, char) {}
}  // namespace griv

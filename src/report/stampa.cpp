#include "report/stampa.hpp"
namespace griv {
void STAMPA(RunState&, const PointResult&, const PrintSelection&) {}
}  // namespace griv

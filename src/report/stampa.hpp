// The per-point output routine.
#pragma once

#include "chains/point_result.hpp"

namespace griv {

struct RunState;
struct PrintSelection;

// Heading and report lines to the console and GRIV.TXT, the CSV row, the DXF
// entities, each as its switch says.
void STAMPA(RunState& rs, const PointResult& p, const PrintSelection& sel);

}  // namespace griv

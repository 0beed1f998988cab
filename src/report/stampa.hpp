// The per-point output routine.
#pragma once

#include <span>

#include "chains/point_result.hpp"
#include "report/writer.hpp"

namespace griv {

// Hands the point to the writers: every heading first, then every point, in
// the writers' order.
void STAMPA(std::span<PointWriter* const> writers, const PointResult& p);

}  // namespace griv

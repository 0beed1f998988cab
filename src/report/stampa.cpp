#include "report/stampa.hpp"

namespace griv {

void STAMPA(std::span<PointWriter* const> writers, const PointResult& p) {
    for (PointWriter* w : writers) w->heading(p);
    for (PointWriter* w : writers) w->point(p);
}

}  // namespace griv

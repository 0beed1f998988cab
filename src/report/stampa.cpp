/*
 * One PointFields serves every writer, so a number already formatted is not formatted again.
 */
#include "report/stampa.hpp"

namespace griv {

void STAMPA(std::span<PointWriter* const> writers, const PointResult& p) {
    for (PointWriter* w : writers) w->heading(p);
    PointFields fields(p);
    for (PointWriter* w : writers) w->point(fields);
}

}  // namespace griv

// The ten seven-parameter datum shifts between Roma 1940 (the hub) and the
// other five datums, on geocentric frames whose X axis lies in the Monte Mario
// meridian of each datum.
// Forward-then-reverse residual over Italy: 8.2 mm via ED50, 26 mm via WGS84,
// under 0.7 mm via the Bessel datums (see Conversioni.cpp).
#pragma once

#include "geodesy/coordinates.hpp"

namespace griv {

enum Shift {
    RM4_ED5_GW,
    ED5_GW_RM4,
    RM4_BES_GE,
    BES_GE_RM4,
    RM4_BES_RS,
    BES_RS_RM4,
    RM4_BES_CA,
    BES_CA_RM4,
    RM4_W84_GW,
    W84_GW_RM4,
};

struct ShiftParams {
    double TX, TY, TZ;  // m
    double K;           // scale, applied as a multiplier
    double rx, ry, rz;  // rad
};

const ShiftParams& SHIFT_PARAMS(Shift s);

// X2 = R * X1 * K + T, sums formed left to right; both points geocentric (m)
// on the frames of the shift's two datums.
Cartesian CONVERTI(Shift s, const Cartesian& from);
// The same with a set of its own (a datum of a systems file); the same bits
// for a set of the table.
Cartesian CONVERTI(const ShiftParams& p, const Cartesian& from);

}  // namespace griv

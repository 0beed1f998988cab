/*
 * Computes zone meridians in equal steps of k and finds northing rows by a linear scan where the
 * first match wins.
 */
#include "grid/mgrs_tables.hpp"

#include "geodesy/angles.hpp"

namespace griv {

double ZONE_MERIDIAN(int k) { return RADIAN(30000.) + k * RADIAN(60000.); }

int ROW_SEARCH(int parity, char band, char row) {
    for (int i = 0; i < ASSEG_FR_USED; ++i) {
        const AssegEntry& e = ASSEG_FR[i];
        if (e.parity == parity && e.pair[0] == band && e.pair[1] == row) return e.row;
    }
    return -1;
}

}  // namespace griv

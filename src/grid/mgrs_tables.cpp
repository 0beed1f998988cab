#include "grid/mgrs_tables.hpp"

namespace griv {

std::array<AssegEntry, ASSEG_FR_ROOM> ASSEG_FR{};

namespace {

constexpr int ROWS = 80;          // 100-km rows of northing held by bands N to W
constexpr int ROWS_PER_BAND = 9;  // each band spans nine rows, ...
constexpr int ROW_CYCLE = 20;     // ... the row letters repeat every twenty

bool asseg_filled = false;

const char* row_letters(int parity) { return parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2; }

// Row letter of row B for the parity; row 0 shares the last letter of the cycle.
char row_letter(int parity, int B) {
    const int position = B == 0 ? ROW_CYCLE : (B - 1) % ROW_CYCLE + 1;
    return row_letters(parity)[position - 1];
}

}  // namespace

void INIT_ASSEG_FR() {
    if (asseg_filled) return;
    int i = 0;
    // Every row once, with the band it mostly lies in: even zones, then odd zones.
    for (int parity : {2, 1}) {
        for (int B = ROWS; B >= 1; --B) {
            ASSEG_FR[i++] = {parity, B,
                             {BAND_LETTERS[(B - 1) / ROWS_PER_BAND], row_letter(parity, B)}};
        }
    }
    // Each ninth row straddles a band edge: a second entry with the band above.
    for (int parity : {1, 2}) {
        for (int B = ROWS / ROWS_PER_BAND * ROWS_PER_BAND; B >= 0; B -= ROWS_PER_BAND) {
            ASSEG_FR[i++] = {parity, B, {BAND_LETTERS[B / ROWS_PER_BAND], row_letter(parity, B)}};
        }
    }
    asseg_filled = true;
}

int ROW_SEARCH(int parity, char band, char row) {
    for (int i = 0; i < ASSEG_FR_USED; ++i) {
        const AssegEntry& e = ASSEG_FR[i];
        if (e.parity == parity && e.pair[0] == band && e.pair[1] == row) return e.row;
    }
    return -1;
}

}  // namespace griv

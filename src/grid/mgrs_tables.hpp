// MGRS alphabets, the grid constants shared by the encoders and decoders, and
// the ASSEG_FR table that pairs a band letter and a 100-km row letter with the
// 100-km row of northing.
#pragma once

#include <array>
#include <cstddef>

namespace griv {

inline constexpr char BAND_LETTERS[] = "NPQRSTUVWX";
inline constexpr char ROW_LETTERS_1[] = "ABCDEFGHJKLMNPQRSTUV";  // odd zones
inline constexpr char ROW_LETTERS_2[] = "FGHJKLMNPQRSTUVABCDE";  // even zones
inline constexpr char COLUMN_LETTERS_1[] = "ABCDEFGH";
inline constexpr char COLUMN_LETTERS_2[] = "JKLMNPQR";
inline constexpr char COLUMN_LETTERS_3[] = "STUVWXYZ";
inline constexpr const char* COLUMN_LETTERS[] = {COLUMN_LETTERS_1, COLUMN_LETTERS_2,
                                                 COLUMN_LETTERS_3};

inline constexpr int FIRST_ZONE = 31;  // zone of 0 to 6 degrees east
inline constexpr int LAST_ZONE = 60;
inline constexpr int ZONE_WIDTH = 6;   // degrees
inline constexpr int BAND_HEIGHT = 8;  // degrees
inline constexpr int BANDS = sizeof BAND_LETTERS - 1;
inline constexpr int COLUMNS = sizeof COLUMN_LETTERS_1 - 1;
inline constexpr int ROW_CYCLE = sizeof ROW_LETTERS_1 - 1;
inline constexpr double SQUARE = 100000.0;              // m
inline constexpr double MGRS_FALSE_EASTING = 500000.0;  // m
// Size of the last digit (m) of a reference with 1 to 5 digits per coordinate.
inline constexpr double MGRS_CELLS[] = {10000.0, 1000.0, 100.0, 10.0, 1.0};
inline constexpr int MGRS_DIGITS = 5;
// The dialogue's reference: zone, band, two letters, 4 + 4 digits (10 m).
inline constexpr std::size_t MGRS_REF_WIDTH = 13;

struct AssegEntry {
    int parity;    // 1 odd zones, 2 even zones
    int row;       // 100-km row of northing, 0..80
    char pair[2];  // band letter, row letter
};

inline constexpr int ASSEG_FR_USED = 178;
inline constexpr int ASSEG_FR_ROOM = 300;

namespace detail {

inline constexpr int ROWS = 80;          // 100-km rows of northing held by bands N to W
inline constexpr int ROWS_PER_BAND = 9;  // each band spans nine rows

// Row letter of row B for the parity; row 0 shares the last letter of the cycle.
constexpr char row_letter(int parity, int B) {
    const int position = B == 0 ? ROW_CYCLE : (B - 1) % ROW_CYCLE + 1;
    return (parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2)[position - 1];
}

constexpr std::array<AssegEntry, ASSEG_FR_ROOM> build_asseg_fr() {
    std::array<AssegEntry, ASSEG_FR_ROOM> t{};
    int i = 0;
    // Every row once, with the band it mostly lies in: even zones, then odd zones.
    for (int parity : {2, 1}) {
        for (int B = ROWS; B >= 1; --B) {
            t[i++] = {parity, B, {BAND_LETTERS[(B - 1) / ROWS_PER_BAND], row_letter(parity, B)}};
        }
    }
    // Each ninth row straddles a band edge: a second entry with the band above.
    for (int parity : {1, 2}) {
        for (int B = ROWS / ROWS_PER_BAND * ROWS_PER_BAND; B >= 0; B -= ROWS_PER_BAND) {
            t[i++] = {parity, B, {BAND_LETTERS[B / ROWS_PER_BAND], row_letter(parity, B)}};
        }
    }
    return t;
}

}  // namespace detail

// Built at compile time; read only.
inline constexpr std::array<AssegEntry, ASSEG_FR_ROOM> ASSEG_FR = detail::build_asseg_fr();
static_assert(ASSEG_FR[ASSEG_FR_USED - 1].parity != 0 && ASSEG_FR[ASSEG_FR_USED].parity == 0);

// Central meridian (radians from Greenwich) of the zone FIRST_ZONE + k.
double ZONE_MERIDIAN(int k);

// Row number of the first entry (1..178) matching parity and the exact pair,
// or -1 when none matches.
int ROW_SEARCH(int parity, char band, char row);

}  // namespace griv

// MGRS alphabets and the ASSEG_FR table that pairs a band letter and a
// 100-km row letter with the 100-km row of northing.
#pragma once

#include <array>

namespace griv {

inline constexpr char BAND_LETTERS[] = "NPQRSTUVWX";
inline constexpr char ROW_LETTERS_1[] = "ABCDEFGHJKLMNPQRSTUV";  // odd zones
inline constexpr char ROW_LETTERS_2[] = "FGHJKLMNPQRSTUVABCDE";  // even zones
inline constexpr char COLUMN_LETTERS_1[] = "ABCDEFGH";
inline constexpr char COLUMN_LETTERS_2[] = "JKLMNPQR";
inline constexpr char COLUMN_LETTERS_3[] = "STUVWXYZ";

struct AssegEntry {
    int parity;      // 1 odd zones, 2 even zones
    int row;         // 100-km row of northing, 0..80
    char pair[2];    // band letter, row letter
};

inline constexpr int ASSEG_FR_USED = 178;
inline constexpr int ASSEG_FR_ROOM = 300;

// Filled once at start-up by INIT_ASSEG_FR, read only afterwards.
extern std::array<AssegEntry, ASSEG_FR_ROOM> ASSEG_FR;
void INIT_ASSEG_FR();

// Row number of the first entry (1..178) matching parity and the exact pair,
// or -1 when none matches.
int ROW_SEARCH(int parity, char band, char row);

}  // namespace griv

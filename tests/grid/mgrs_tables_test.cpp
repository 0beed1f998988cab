/*
 * Checks ASSEG_FR, which ties a zone parity and a row number to a band letter and a row letter,
 * and ROW_SEARCH, which goes from the letters back to the number. Selected entries are compared by
 * position, then the shape of the whole table, and then the search is run on hand-picked cases, on
 * band X and on each row's own band. Parity 1 stands for odd zones, 2 for even ones.
 */
#include <set>
#include <string>
#include <utility>

#include "grid_cases.hpp"

namespace griv::test {
namespace {

struct Entry {
    int n;  // 1-based entry number
    int parity;
    int row;
    const char* pair;
};

// The telling entries of the table as published with it.
const Entry TELLING[] = {
    {1, 2, 80, "WE"},   {9, 2, 72, "VS"},   {36, 2, 45, "SK"},  {80, 2, 1, "NF"},
    {81, 1, 80, "WV"},  {116, 1, 45, "SE"}, {140, 1, 21, "QA"}, {160, 1, 1, "NA"},
    {161, 1, 72, "WM"}, {164, 1, 45, "TE"}, {169, 1, 0, "NV"},  {170, 2, 72, "WS"},
    {173, 2, 45, "TK"}, {178, 2, 0, "NE"},
};

using AssegTable = GridTest;

TEST_F(AssegTable, TellingEntries) {
    for (const Entry& t : TELLING) {
        const AssegEntry& e = ASSEG_FR[t.n - 1];
        EXPECT_EQ(e.parity, t.parity) << "entry " << t.n;
        EXPECT_EQ(e.row, t.row) << "entry " << t.n;
        // The pair is read as exactly two characters, so the comparison does not rely on a
        // terminating null in the table.
        EXPECT_EQ(std::string(e.pair, 2), t.pair) << "entry " << t.n;
    }
}

TEST_F(AssegTable, ShapeOfTheTable) {
    // Rows 1..80 once per parity, ninth rows and row 0 once more; no pair
    // repeats within a parity; nothing written past the 178th entry.
    std::set<std::pair<int, int>> rows;
    // The parity belongs to the key because the same letters can name different rows: NE is row 5
    // in odd zones and row 0 in even ones.
    std::set<std::pair<int, std::string>> pairs;
    int second_entries = 0;
    for (int i = 0; i < ASSEG_FR_USED; ++i) {
        const AssegEntry& e = ASSEG_FR[i];
        ASSERT_TRUE(e.parity == 1 || e.parity == 2) << "entry " << i + 1;
        ASSERT_TRUE(e.row >= 0 && e.row <= 80) << "entry " << i + 1;
        EXPECT_TRUE(pairs.insert({e.parity, std::string(e.pair, 2)}).second)
            << "pair repeated at entry " << i + 1;
        // An entry either brings a new row or counts as a second one, so the totals expected
        // below, 162 and 16, together make up the 178 entries in use.
        if (!rows.insert({e.parity, e.row}).second) ++second_entries;
        EXPECT_NE(e.pair[0], 'X') << "entry " << i + 1;
    }
    EXPECT_EQ(second_entries, 16);  // rows 9, 18, ..., 72 of both parities
    EXPECT_EQ(rows.size(), 162u);   // rows 0..80 of both parities
    for (int i = ASSEG_FR_USED; i < ASSEG_FR_ROOM; ++i) {
        EXPECT_EQ(ASSEG_FR[i].parity, 0) << "entry " << i + 1;
    }
}

struct Search {
    int parity;
    char band, row;
    int expected;  // -1: no entry
    const char* why;
};

const Search SEARCHES[] = {
    {1, 'S', 'E', 45, "row 45, band S"},
    {1, 'T', 'E', 45, "row 45, second entry with band T"},
    {2, 'T', 'Q', 50, "even zones"},
    {1, 'T', 'A', -1, "row 41 belongs to band S only"},
    {1, 'S', 'A', 41, "row 41 in its own band"},
    {1, 's', 'e', -1, "lower case is the caller's business"},
    {1, 'S', 'e', -1, "lower-case row letter"},
    {1, 'N', 'V', 0, "row 0, odd zones"},
    {2, 'N', 'E', 0, "row 0, even zones"},
    {1, 'N', 'A', 1, "first row"},
    {2, 'W', 'E', 80, "last row"},
    {1, 'W', 'M', 72, "ninth row, band above"},
    {1, 'V', 'M', 72, "ninth row, own band"},
    {1, 'W', 'L', -1, "row 71 has no band W entry"},
    {3, 'S', 'E', -1, "no parity 3"},
    {1, 'A', 'A', -1, "not a band letter"},
};

TEST_F(AssegTable, RowSearch) {
    for (const Search& s : SEARCHES) {
        EXPECT_EQ(ROW_SEARCH(s.parity, s.band, s.row), s.expected)
            << s.parity << " " << s.band << s.row << ": " << s.why;
    }
}

TEST_F(AssegTable, NoBandXRow) {
    for (int parity : {1, 2}) {
        for (const char* r = ROW_LETTERS_1; *r; ++r) {
            EXPECT_EQ(ROW_SEARCH(parity, 'X', *r), -1) << parity << " X" << *r;
        }
    }
}

TEST_F(AssegTable, EveryRowFoundFromItsOwnBand) {
    // Band letter of row B is letter 1 + (B-1) div 9; the row letter cycles every 20.
    for (int parity : {1, 2}) {
        const char* letters = parity == 1 ? ROW_LETTERS_1 : ROW_LETTERS_2;
        for (int B = 1; B <= 80; ++B) {
            // For row 45 in odd zones, 44 / 9 = 4 picks band S and 44 % 20 = 4 picks letter E. Row
            // letters recur after 20 rows, but by then the band has changed: row 1 is NA, row 21
            // is QA.
            EXPECT_EQ(ROW_SEARCH(parity, BAND_LETTERS[(B - 1) / 9], letters[(B - 1) % 20]), B)
                << "parity " << parity << " row " << B;
        }
    }
}

}  // namespace
}  // namespace griv::test

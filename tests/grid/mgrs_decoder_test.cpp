#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <cctype>
#include <cmath>
#include <string>

#include "grid/mgrs_decoder.hpp"
#include "grid_cases.hpp"

namespace griv::test {
namespace {

// ---------------------------------------------------------------------------
// The answer as kept: 13 characters, blank padded, the default for a blank one.

struct Answer {
    std::string typed;
    const char* kept;
    const char* why;
};

const Answer ANSWERS[] = {
    {"", "32TMM00000000", "empty answer"},
    {"             ", "32TMM00000000", "all blanks"},
    {"   ", "32TMM00000000", "a few blanks"},
    {"\t33TUJ41723606", "32TMM00000000", "a tab sorts below a blank"},
    {std::string("\0"
                 "33TUJ4172360",
                 13),
     "32TMM00000000", "NUL in front"},
    {"  \x01"
     "33TUJ4172",
     "32TMM00000000", "control character after blanks"},
    {"             33TUJ41723606", "32TMM00000000", "the reference beyond column 13"},
    {" 33TUJ4172360", " 33TUJ4172360", "a blank then a digit sorts above blanks"},
    {"33TUJ41723606", "33TUJ41723606", "as typed"},
    {"33tuj41723606", "33tuj41723606", "case kept"},
    {"33TUJ41723606 EXTRA", "33TUJ41723606", "cut to 13"},
    {"33TUJ4172", "33TUJ4172    ", "padded to 13"},
    {"\xC3\xA8"
     "3TUJ",
     "\xC3\xA8"
     "3TUJ       ",
     "bytes above 127 sort above a blank"},
};

TEST(MgrsAnswer, KeptAnswer) {
    for (const Answer& a : ANSWERS) {
        const std::string kept = MGRS_ANSWER(a.typed);
        EXPECT_EQ(kept.size(), 13u) << a.why;
        EXPECT_EQ(kept, a.kept) << a.why;
    }
}

// ---------------------------------------------------------------------------
// Decoding: corner easting and northing from the letters, then the Hayford UTM
// inverse. Exact transverse Mercator serves as the reference for the position;
// the closed formulas stay within a few millimetres of it inside a zone.

const GeographicLib::TransverseMercator& hayford_utm() {
    static const GeographicLib::TransverseMercator tm(HAYFORD.a,
                                                      (HAYFORD.a - HAYFORD.b) / HAYFORD.a, 0.9996);
    return tm;
}

// Ground distance in metres between two nearby positions (radians).
double ground_distance(double lon1, double lat1, double lon2, double lat2) {
    const double R = 6378388.0;
    const double dx = (lon1 - lon2) * std::cos(lat1) * R;
    const double dy = (lat1 - lat2) * R;
    return std::hypot(dx, dy);
}

struct Decoded {
    std::string typed;
    int zone;
    double E, N;  // corner, false easting included
    const char* why;
};

const Decoded DECODED[] = {
    {"", 32, 400000, 4600000, "empty answer: 32TMM00000000, column 4 of set 2, row 47"},
    {"33TUJ41723606", 33, 341720, 4836060, "the prompt's own example, row 49"},
    {"33tuj41723606", 33, 341720, 4836060, "the same in lower case"},
    {"33tUj41723606", 33, 341720, 4836060, "mixed case"},
    {"33TTG51525421", 33, 251520, 4654210, "square of 12E 42N"},
    {"33TUJ41723606999", 33, 341720, 4836060, "long reference cut to 13"},
    {"33TUJ4172", 33, 341720, 4800000, "blank northing field reads 0"},
    {"33TUJ4 723 06", 33, 304720, 4803060, "blanks inside a field are ignored"},
    {"33TUJ        ", 33, 300000, 4800000, "both fields blank"},
    {"32SPH79149254", 32, 679140, 4292540, "batch example P.2"},
    {"32tpp03590578", 32, 603590, 4805780, "batch example Vertice 1"},
    {"34TDL00000000", 34, 400000, 4500000, "column D of set 1; row L of the even zones, row 46"},
    {"33SWD12345678", 33, 512340, 4356780, "band S, row D of the odd zones: row 44"},
    {"33TWE00000000", 33, 500000, 4400000, "row 45 from band T's second entry"},
    {"33SWE00000000", 33, 500000, 4400000, "row 45 from band S"},
    {"60WVE99999999", 60, 499990, 7999990, "last zone, last row"},
};

using DecodeMgrs = GridTest;

TEST_F(DecodeMgrs, CornerOfTheNamedSquare) {
    for (const Decoded& d : DECODED) {
        const std::string ref = MGRS_ANSWER(d.typed);
        double lon = 0, lat = 0;
        ASSERT_TRUE(DECODE_MGRS(ref, lon, lat)) << d.why;
        double lat_x = 0, lon_x = 0;
        hayford_utm().Reverse(0.0, d.E - 500000.0, d.N, lat_x, lon_x);
        const double lon_ref = central_meridian(d.zone) + rad(lon_x);
        EXPECT_LT(ground_distance(lon, lat, lon_ref, rad(lat_x)), 0.02) << d.why;
        // And the closed forward formulas bring it back onto the corner.
        const Plane p = utm(d.zone, lon, lat);
        EXPECT_NEAR(p.E, d.E, 0.005) << d.why;
        EXPECT_NEAR(p.N, d.N, 0.005) << d.why;
    }
}

TEST(DecodeMgrsOracle, LettersAgreeWithGeographicLib) {
    // The corner easting and northing of well-formed references, as an
    // independent implementation of the letter scheme reads them.
    for (const Decoded& d : DECODED) {
        const std::string ref = MGRS_ANSWER(d.typed);
        if (ref.find(' ') != std::string::npos) continue;
        int zone = 0, prec = 0;
        bool northp = false;
        double x = 0, y = 0;
        GeographicLib::MGRS::Reverse(ref, zone, northp, x, y, prec, false);
        EXPECT_EQ(zone, d.zone) << d.why;
        EXPECT_TRUE(northp) << d.why;
        EXPECT_EQ(x, d.E) << d.why;
        EXPECT_EQ(y, d.N) << d.why;
    }
}

// Every band, column and row letter in zones 31 to 36 (both row alphabets,
// all three column sets) and 59, 60, with three digit fields each, in upper
// and in lower case, against
// GeographicLib's MGRS reader (the same letter scheme): where both take a
// reference, the decoded ED50 position, carried onto the plane by the exact
// transverse Mercator on Hayford, must be the corner GeographicLib names
// (within 5 cm: the closed inverse's own error, measured 4.3 cm on a zone
// edge; a wrong letter or digit is 10 m or more). Where only one of them
// takes it, the reason must be one of the known differences:
// - refused here, read there: band X (north of 72 deg); under band W the
//   rows past 8 000 km of northing (this table has 80 rows) and the row from
//   7 000 km, which this table gives to band V only;
// - read here, refused there: the row just south of the equator under band
//   N (the table's straddle entry for row 0), and under band V the row from
//   7 100 km, which lies north of 64 deg in the middle columns.
TEST_F(DecodeMgrs, WholeDomainAgainstGeographicLib) {
    const GeographicLib::TransverseMercatorExact tm(HAYFORD.a, (HAYFORD.a - HAYFORD.b) / HAYFORD.a,
                                                    0.9996);
    const char* const COLUMN_SETS[] = {"ABCDEFGH", "JKLMNPQR", "STUVWXYZ"};
    int both = 0, equator_row = 0;
    double worst = 0;
    for (int zone : {31, 32, 33, 34, 35, 36, 59, 60})
        for (char band : std::string("NPQRSTUVWX"))
            for (char column : std::string(COLUMN_SETS[(zone - 31) % 3]))
                for (char row : std::string("ABCDEFGHJKLMNPQRSTUV"))
                    for (const char* digits : {"00000000", "50005000", "99999999"}) {
                        const std::string ref = std::to_string(zone) + band + column + row + digits;
                        double lon = 0, lat = 0;
                        const bool ours = DECODE_MGRS(ref, lon, lat);
                        // Letters in lower case read the same.
                        std::string lower = ref;
                        for (char& ch : lower)
                            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                        double lon_lc = 0, lat_lc = 0;
                        EXPECT_EQ(DECODE_MGRS(lower, lon_lc, lat_lc), ours) << lower;
                        if (ours) {
                            EXPECT_EQ(lon_lc, lon) << lower;
                            EXPECT_EQ(lat_lc, lat) << lower;
                        }
                        int z = 0, prec = 0;
                        bool northp = false;
                        double x = 0, y = 0;
                        bool theirs = true;
                        try {
                            GeographicLib::MGRS::Reverse(ref, z, northp, x, y, prec, false);
                        } catch (const GeographicLib::GeographicErr&) {
                            theirs = false;
                        }
                        if (ours && theirs) {
                            double E, N, gamma, k;
                            tm.Forward(deg(central_meridian(zone)), deg(lat), deg(lon), E, N, gamma,
                                       k);
                            const double d = std::hypot(E + 500000.0 - x, N - y);
                            worst = std::fmax(worst, d);
                            EXPECT_LT(d, 0.05) << ref;
                            ++both;
                        } else if (theirs) {
                            EXPECT_TRUE(band == 'X' ||
                                        (band == 'W' && (y >= 8000000.0 || y < 7100000.0)))
                                << ref << " refused";
                        } else if (ours) {
                            const bool south_of_equator = band == 'N' && lat < 0 && lat > rad(-1);
                            const bool north_of_64 = band == 'V' && lat >= rad(64);
                            EXPECT_TRUE(south_of_equator || north_of_64)
                                << ref << " read, lat " << deg(lat);
                            equator_row += south_of_equator;
                        }
                    }
    RecordProperty("both", both);
    RecordProperty("worst_m", std::to_string(worst));
    EXPECT_GT(both, 16000);
    // The row under the equator is read in every zone, column and digit field.
    EXPECT_EQ(equator_row, 8 * 8 * 3);
}

TEST_F(DecodeMgrs, SquareHoldsTheEncodedPoint) {
    // 33TTG51525421 is the corner of the square holding 12E 42N.
    double lon = 0, lat = 0;
    ASSERT_TRUE(DECODE_MGRS("33TTG51525421", lon, lat));
    const Plane corner = utm(33, lon, lat);
    const Plane point = utm(33, rad(12), rad(42));
    EXPECT_GE(point.E - corner.E, -0.005);
    EXPECT_LT(point.E - corner.E, 10.0);
    EXPECT_GE(point.N - corner.N, -0.005);
    EXPECT_LT(point.N - corner.N, 10.0);
}

TEST_F(DecodeMgrs, ColumnOutsideTheSetCountsAsZero) {
    // A is no column letter of zone 33 (set 3): more than 400 km west of the
    // central meridian, beyond the zone.
    double lon = 0, lat = 0;
    ASSERT_TRUE(DECODE_MGRS("33TAJ41723606", lon, lat));
    EXPECT_LT(deg(lon), 15.0 - 5.0);
    EXPECT_TRUE(std::isfinite(lat));
}

TEST_F(DecodeMgrs, LowerCaseGivesTheSamePoint) {
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
    ASSERT_TRUE(DECODE_MGRS("33TUJ41723606", lon1, lat1));
    ASSERT_TRUE(DECODE_MGRS("33tuj41723606", lon2, lat2));
    EXPECT_EQ(lon1, lon2);
    EXPECT_EQ(lat1, lat2);
}

// ---------------------------------------------------------------------------
// Unusable references: refused, outputs untouched.

struct Unusable {
    std::string ref;
    const char* why;
};

const Unusable UNUSABLE[] = {
    {"33XUJ41723606", "band X holds no row"},
    {"33xUJ41723606", "band x in lower case"},
    {"33SUJ41723606", "row J of the odd zones is band T's only"},
    {"33AUJ41723606", "not a band letter"},
    {"33 UJ41723606", "blank band letter"},
    {"33TUI41723606", "I is no row letter"},
    {"33TUO41723606", "O is no row letter"},
    {"33TUW41723606", "W is beyond the row alphabet"},
    {"33TU 41723606", "blank row letter"},
    {"33TU\t41723606", "tab as row letter"},
    {std::string("33TU\0"
                 "41723606",
                 13),
     "NUL as row letter"},
    {"30TUJ41723606", "zone below 31"},
    {"61TUJ41723606", "zone above 60"},
    {"00TUJ41723606", "zone 0"},
    {" 3TUJ41723606", "one-digit zone"},
    {"3 TUJ41723606", "one-digit zone, blank after"},
    {"3XTUJ41723606", "zone not a number"},
    {"+3TUJ41723606", "signed zone"},
    {"33TUJ4172360X", "letter in the northing"},
    {"33TUJ-1723606", "sign in the easting"},
    {"33TUJ4172.606", "point in the northing"},
    {"33TUJ\t1723606", "tab in the easting"},
    {"33TUJ\xC3\xA8"
     "723606",
     "byte above 127 in the easting"},
    {"32SLL00000000", "row L of the even zones is band T's only"},
};

TEST_F(DecodeMgrs, UnusableReferences) {
    for (const Unusable& u : UNUSABLE) {
        double lon = 7.0, lat = 8.0;
        EXPECT_FALSE(DECODE_MGRS(u.ref, lon, lat)) << u.why;
        EXPECT_EQ(lon, 7.0) << u.why;
        EXPECT_EQ(lat, 8.0) << u.why;
    }
}

// Why a reference names no square: the reason a user reads.
TEST(MgrsProblem, SaysWhichPartIsWrong) {
    const struct {
        const char* ref;
        const char* reason;
    } cases[] = {
        {"33TUJ4172336061", ""},
        {"33tuj 41723 36061", ""},
        {"33TUJ417233606", "an odd number of digits (9)"},
        {"33TAJ41723606", "bad 100 km letter: A is no column of zone 33"},
        {"33TUI41723606", "bad 100 km letter: I is no row letter"},
        {"33SUJ41723606", "band mismatch: row J of zone 33 is not in band S"},
        {"33AUJ41723606", "band A is not one of NPQRSTUVWX"},
        {"29TUJ41723606", "zone 29 outside 31-60"},
        {"61TUJ41723606", "zone 61 outside 31-60"},
        {"3XTUJ41723606", "the zone is not two digits"},
        {"33TUJ4172360X", "not digits after the letters"},
        {" ", "empty"},
        {"33TUJ", "too short: zone, band, two 100 km letters and digits"},
        {"33TUJ12345678901", "over 15 characters"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mgrs_problem(c.ref), c.reason) << c.ref;
        int k = 0;
        double E = 0, N = 0;
        EXPECT_EQ(mgrs_square(c.ref, k, E, N), *c.reason == '\0') << c.ref;
    }
}

}  // namespace
}  // namespace griv::test

// The report records of a point: heading, the 22 lines with their labels,
// widths and order, the print selections, and fields that overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "report/print_selection.hpp"
#include "report/report_lines.hpp"
#include "report_labels.hpp"
#include "report_records.hpp"
#include "sample_point.hpp"

namespace {

using griv_test::records;

using griv::PrintSelection;
using griv_test::code64;
using griv_test::sample_point;

// Starts from an empty string, so the result is this one point's block: an empty record, the
// heading and the selected lines.
std::string report(const griv::PointResult& p, const PrintSelection& sel) {
    std::string out;
    griv::report_records(out, p, sel);
    return out;
}

// Short name for the usual starting points: all lines on, or the heading alone.
PrintSelection all(bool on) { return griv_test::all_selections(on); }

using griv_test::LINES;

// Lines of letter-A's GRIV.TXT for P.1; the ED50, east-zone, MGRS, Siena, Elba
// and Capraia lines are written out by hand from the same values.
TEST(ReportRecords, ExamplePointAllLines) {
    // Angles show how the sample's numbers are laid out: 2458.597 becomes 00^24'58.597", and a
    // minus sign takes the column that is blank for positive angles. The easting 1819722.803 is
    // cut to two decimals here, while heights keep three.
    const std::string want =
        "\n"
        " codice P.1                                                             \n"
        " Geog.ROMA40-ROMA M.MARIO    Long. 00^24'58.597\" Lat. 42^08'25.601\" Q=1534.783\n"
        " Geog.ED50  -GREENWICH       Long. 12^52'09.538\" Lat. 42^08'31.574\" Q=1534.740\n"
        " Geog.WGS84 -GREENWICH       Long. 12^52'06.316\" Lat. 42^08'27.956\" Q=1585.772\n"
        " Geog.BESSEL-GENOVA OSSERV.  Long. 03^56'49.994\" Lat. 42^08'24.573\" Q=1535.229\n"
        " Geog.BESSEL-ROMA (RESPIGHI) Long. 00^24'58.842\" Lat. 42^08'24.762\" Q=1534.763\n"
        " Geog.BESSEL-CASTANEA D.F.   Long.-02^39'07.511\" Lat. 42^08'24.583\" Q=1534.988\n"
        " GAUSS-BOAGA f.O E=1819722.80 N=4672700.61 Gamma= 02^35'52.129\" Tau= 1.00086\n"
        " GAUSS-BOAGA f.E E=2343859.87 N=4667651.37 Gamma=-01^25'49.509\" Tau= 0.99990\n"
        " UTM-ED50  f.32  E= 819772.78 N=4672887.54 Gamma= 02^35'54.137\" Tau= 1.00086\n"
        " UTM-ED50  f.33  E= 323922.80 N=4667834.16 Gamma=-01^25'47.967\" Tau= 0.99998\n"
        " UTM-WGS84 f.32  E= 819689.23 N=4672689.37 Gamma= 02^35'51.789\" Tau= 1.00086\n"
        " UTM-WGS84 f.33  E= 323854.10 N=4667641.45 Gamma=-01^25'50.031\" Tau= 0.99998\n"
        " Coord.univoca UTM-ED50 M.G.R.S.    32TQN19727289\n"
        " Catastali SIENA TORRE DEL MANGIA X= -129634.77 Y=  126988.35\n"
        " Catastali ELBA MONTE ORELLO      X=  -67870.60 Y=  210547.70\n"
        " Catastali GENOVA FORTE DIAMANTE  X= -250285.66 Y=  324683.85\n"
        " Catastali SEMAFORO-ISOLA GORGONA X= -138659.35 Y=  245830.88\n"
        " Catastali M.FORTEZZA-MONTECRISTO X=  -18703.52 Y=  211503.02\n"
        " Catastali TORRE FORTEZZA-CAPRAIA X=   -1234.50 Y=   98765.43\n"
        " Catastali M.OCRE-L'AQUILA        X=  -12653.67 Y=  -47509.23\n"
        " Catastali MONTE MARIO-ROMA       X=   24152.74 Y=   34414.39\n"
        " Catastali VALLE PALOMBO-ISERNIA  X=   55371.83 Y= -115004.70\n";
    // Compares the whole text, so line feeds and trailing blanks count too.
    EXPECT_EQ(report(sample_point(), all(true)), want);
}

TEST(ReportRecords, LabelsOrderAndLengths) {
    const auto r = records(report(sample_point(), all(true)));
    // The empty record and the heading come before the 22 lines, hence the offset of 2 in the
    // indexes below.
    ASSERT_EQ(r.size(), 2u + 22u);
    EXPECT_EQ(r[0], "");
    // The heading is the eight characters of " codice " and the code padded to 64.
    EXPECT_EQ(r[1].size(), 72u);
    for (std::size_t i = 0; i < 22; ++i) {
        SCOPED_TRACE(LINES[i].label);
        EXPECT_EQ(r[2 + i].rfind(LINES[i].label, 0), 0u);
        // records() has removed the line feed, so the lengths in the table do not count it.
        EXPECT_EQ(r[2 + i].size(), LINES[i].length);
    }
    // The Roma cadastral label is blank-padded so that its "X=" lines up.
    EXPECT_EQ(r[2 + 20].substr(34, 2), "X=");
}

// Each selection governs exactly its own line, alone or with all others on.
TEST(ReportRecords, EachSelectionGovernsItsLine) {
    const griv::PointResult p = sample_point();
    // Baseline from which each expected report below is derived, so no line text has to be
    // repeated.
    const auto full = records(report(p, all(true)));
    for (std::size_t i = 0; i < 22; ++i) {
        SCOPED_TRACE(LINES[i].label);
        PrintSelection without = all(true);
        without[LINES[i].print] = false;
        auto r = records(report(p, without));
        auto expected = full;
        // Dropping record 2 + i from the full report must give exactly the report without that
        // selection. For i = 0 this removes the ROMA40 line, and any other line that changed or
        // vanished would show.
        expected.erase(expected.begin() + 2 + static_cast<long>(i));
        EXPECT_EQ(r, expected);

        PrintSelection only = all(false);
        only[LINES[i].print] = true;
        r = records(report(p, only));
        // Empty record, heading and the one line. It is asserted first because r[2] is read next.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[2], full[2 + i]);
    }
}

TEST(ReportRecords, AllSelectionsOffKeepsTheHeading) {
    // The heading does not depend on any selection, so a point with nothing selected still has its
    // block.
    EXPECT_EQ(report(sample_point(), all(false)),
              "\n codice P.1                                                             \n");
}

TEST(ReportRecords, HeadingKeepsTheWholeCode) {
    griv::PointResult p = sample_point();
    // A blank code is printed as 64 blanks; the heading puts no substitute text in its place.
    p.CODICE = std::string(64, ' ');
    std::string out;
    griv::REPORT_HEADING(out, p);
    EXPECT_EQ(out, "\n codice " + std::string(64, ' ') + "\n");

    // Exactly 64 characters with different ends, so losing one at either side would be noticed.
    const std::string full = "A" + std::string(62, '-') + "Z";
    p.CODICE = full;
    // Emptied between calls so that each comparison sees a single heading.
    out.clear();
    griv::REPORT_HEADING(out, p);
    EXPECT_EQ(out, "\n codice " + full + "\n");

    // A code stored shorter than 64 characters is padded, a longer one cut.
    p.CODICE = "X";
    out.clear();
    griv::REPORT_HEADING(out, p);
    EXPECT_EQ(out, "\n codice " + code64("X") + "\n");
    // 72 characters, of which the eight of "overflow" are cut off.
    p.CODICE = full + "overflow";
    out.clear();
    griv::REPORT_HEADING(out, p);
    EXPECT_EQ(out, "\n codice " + full + "\n");
}

// A value too wide for its field is ten, eight or eleven asterisks; the rest
// of the line is written as usual.
TEST(ReportRecords, FieldsThatDoNotFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The angle is handed over as finished text 14 columns wide, so the cases here test the
    // numeric fields alone.
    const std::string g14 = " 02^35'52.129\"";
    // Easting and northing have ten columns with two decimals, the scale factor eight with five.
    // 9999999.99 and -999999.99 just fit, while 1e7 and -1e6 need 11 characters and 123.4 would
    // need nine. A NaN is also shown as asterisks, and -0.001 keeps its sign as -0.00.
    struct Case {
        double east, north, tau;
        const char* line;
    } plane[] = {
        {1e7, 4672700.61, 0.9996,
         " GAUSS-BOAGA f.O E=********** N=4672700.61 Gamma= 02^35'52.129\" Tau= 0.99960\n"},
        {9999999.99, -1e6, 1.00086,
         " GAUSS-BOAGA f.O E=9999999.99 N=********** Gamma= 02^35'52.129\" Tau= 1.00086\n"},
        {-999999.99, nan, 123.4,
         " GAUSS-BOAGA f.O E=-999999.99 N=********** Gamma= 02^35'52.129\" Tau=********\n"},
        {-0.001, 0.0, -0.5,
         " GAUSS-BOAGA f.O E=     -0.00 N=      0.00 Gamma= 02^35'52.129\" Tau=-0.50000\n"},
    };
    for (const Case& c : plane) {
        std::string out;
        griv::SCRIVIP(out, " GAUSS-BOAGA f.O E=", c.east, " N=", c.north, " Gamma=", g14,
                      " Tau=", c.tau);
        EXPECT_EQ(out, c.line);
        // 76 characters and the line feed: an overflow does not shift the columns behind it.
        EXPECT_EQ(out.size(), 77u);
    }

    std::string out;
    // The height starts at column 70 and has eight columns; 123456.000 would need ten.
    griv::SCRIVIG(out, " Geog.ROMA40-ROMA M.MARIO    Long.", g14, " Lat.", g14, " Q=", 123456.0);
    EXPECT_EQ(out.substr(70), "********\n");
    out.clear();
    // The width is judged after rounding: -999.9996 becomes -1000.000, nine characters, while
    // -999.999 in the next call fits exactly.
    griv::SCRIVIG(out, " Geog.ROMA40-ROMA M.MARIO    Long.", g14, " Lat.", g14, " Q=", -999.9996);
    EXPECT_EQ(out.substr(70), "********\n");
    out.clear();
    griv::SCRIVIG(out, " Geog.ROMA40-ROMA M.MARIO    Long.", g14, " Lat.", g14, " Q=", -999.999);
    EXPECT_EQ(out.substr(70), "-999.999\n");

    out.clear();
    // Cadastral fields have 11 columns. 1e8 needs 12 characters with its two decimals, and
    // -9999999.99 needs exactly 11.
    griv::SCRIVIC(out, " Catastali MONTE MARIO-ROMA       X=", 1e8, " Y=", -9999999.99);
    EXPECT_EQ(out, " Catastali MONTE MARIO-ROMA       X=*********** Y=-9999999.99\n");
    out.clear();
    // Rounds down to 99999999.99, the largest positive value that fits.
    griv::SCRIVIC(out, " Catastali MONTE MARIO-ROMA       X=", 99999999.994, " Y=", -1e8);
    EXPECT_EQ(out, " Catastali MONTE MARIO-ROMA       X=99999999.99 Y=***********\n");

    out.clear();
    // The text is copied as given, lower case included; it is not changed to capitals.
    griv::SCRIVIU(out, " Coord.univoca UTM-ED50 M.G.R.S.    ", "32tpp03590578");
    EXPECT_EQ(out, " Coord.univoca UTM-ED50 M.G.R.S.    32tpp03590578\n");
}

}  // namespace

// griv convert --grid run as the real program: the rows against PROJ's cct
// on the same grid both ways, the rows outside the grid rejected or (with
// --grid-fallback) converted with a warning, and the messages and statuses
// of the grids and options refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "e2e/harness.hpp"
#include "gridshift/grids.hpp"

namespace {

using griv_e2e::csv_records;
using griv_e2e::griv;
using griv_e2e::Outcome;
using griv_e2e::TempDir;
using grids::LatLon;
using testing::HasSubstr;
using testing::Not;

// The points of the runs: the first five inside the grid, the last outside.
const std::vector<LatLon> POINTS = {{42.0, 12.0},   {41.7, 12.1},   {41.123, 11.987},
                                    {42.4321, 12.777}, {40.9, 13.1}, {45.0, 12.0}};

// Rows come out as name, latitude, longitude and a constant height of 100, with no header line, so
// POINTS[i] stands on line i + 1 of the file: the point outside, POINTS[5], is named as pts.csv:6
// in the messages. Twelve significant digits print these coordinates unrounded.
std::string point_rows(const std::vector<LatLon>& pts) {
    std::ostringstream s;
    s.precision(12);
    for (std::size_t i = 0; i < pts.size(); ++i)
        s << "P" << i + 1 << "," << pts[i].lat << "," << pts[i].lon << ",100\n";
    return s.str();
}

// synth.gsb: varying shifts and a sub-grid, MM1940 -> ETRF2000; constant.gsb,
// local.gsb (LOCAL -> NEW), ed.gsb (ED50 -> ETRS89): make_grids.sh. Copied
// into the run's folder.
struct GridRuns : testing::Test {
    // The grids are copied so that the runs can name them by bare file name, which is also how the
    // messages quote them. GTEST_SKIP returns from here at the first grid not found, and the
    // test's body is then not run. constant.gsb is not among the copies: the tests that need it
    // fetch it themselves.
    void SetUp() override {
        for (const char* name : {"synth.gsb", "local.gsb", "ed.gsb"}) {
            const auto p = grids::grid_file(name);
            if (p.empty()) GTEST_SKIP() << "no grids: gdal-bin is missing";
            std::filesystem::copy_file(p, dir.work / name);
        }
        // The full path, because grids::cct is called from the test itself, while griv is given
        // the bare name.
        grid = dir.work / "synth.gsb";
    }
    // GoogleTest builds a new fixture for each test, so files one test writes are not seen by the
    // next.
    TempDir dir;
    std::filesystem::path grid;
};

// The same coordinates are read as roma40 in the first pass and as rdn2008 in the second, and cct
// runs in the matching direction. Status 1 stands for a run that converted some rows and rejected
// others.
TEST_F(GridRuns, RowsAgreeWithCctBothWaysAndRowsOutsideAreRejected) {
    griv_e2e::spit(dir.work / "pts.csv", point_rows(POINTS));
    // The largest difference over both directions, kept for the printed line only; the limit is
    // checked point by point.
    double worst = 0;
    for (const bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "rdn2008 -> roma40" : "roma40 -> rdn2008");
        const Outcome r = griv(dir, {"convert", "--from", inverse ? "rdn2008" : "roma40", "--to",
                                     inverse ? "roma40" : "rdn2008", "--grid", "synth.gsb",
                                     "pts.csv"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_THAT(r.err, HasSubstr("pts.csv:6:2: outside the grid synth.gsb\n"));
        EXPECT_THAT(r.err, HasSubstr("5 rows converted, 1 rejected"));
        const auto rows = csv_records(r.out);
        ASSERT_EQ(rows.size(), 6u) << r.out;  // a header and five rows
        const auto want = grids::cct(grid, POINTS, inverse);
        // Output row i + 1 pairs with POINTS[i] only because the rejected point is the last one. A
        // point outside the grid placed earlier in POINTS would shift the rows after it.
        for (std::size_t i = 0; i < 5; ++i) {
            ASSERT_TRUE(want[i]) << i;
            const double lat = std::stod(rows[i + 1][1]), lon = std::stod(rows[i + 1][2]);
            // The larger of the two differences in degrees, not a distance on the ground. Printing
            // nine decimals can alone cost 0.5e-9, so the limit of 1e-9 is one unit of the last
            // printed digit.
            const double d = std::max(std::fabs(lat - want[i]->lat), std::fabs(lon - want[i]->lon));
            worst = std::max(worst, d);
            EXPECT_LE(d, 1e-9) << rows[i + 1][0];
        }
        // cct has to refuse the last point too, so that griv's rejection agrees with the oracle.
        EXPECT_FALSE(want[5]);
    }
    std::printf("griv convert --grid against cct: %.3g degree at most (9 decimals printed)\n",
                worst);
}

// Two runs that differ only in the grid options are compared field by field. The grid joins roma40
// to rdn2008 and not to wgs84, so one output row holds both a target that the grid changes and one
// it must leave alone.
TEST_F(GridRuns, FallbackConvertsOutsideWithTheSevenParametersAndWarns) {
    griv_e2e::spit(dir.work / "pts.csv", point_rows(POINTS));
    const Outcome with = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008,wgs84",
                                    "--grid", "synth.gsb", "--grid-fallback", "pts.csv"});
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_THAT(with.err, HasSubstr("pts.csv:6: outside the grid synth.gsb: converted with the "
                                    "seven-parameter shift (--grid-fallback)\n"));
    // P5 is inside the grid, so its line must draw no warning.
    EXPECT_THAT(with.err, Not(HasSubstr("pts.csv:5:")));
    const Outcome without =
        griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008,wgs84", "pts.csv"});
    ASSERT_EQ(without.status, 0) << without.err;
    // Fields of a record: 0 the name, 1 and 2 the rdn2008 latitude and longitude, 3 its height, 4
    // onwards wgs84. They are compared as printed text, so equal means equal to the last digit.
    const auto a = csv_records(with.out), b = csv_records(without.out);
    // A header and all six rows: with the fallback nothing is rejected.
    ASSERT_EQ(a.size(), 7u);
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(a[6], b[6]);  // the row outside: the seven parameters
    for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_NE(a[i][1], b[i][1]) << i;  // through the grid
        EXPECT_EQ(a[i][3], b[i][3]) << i;  // its height: the seven parameters'
        EXPECT_EQ(std::vector<std::string>(a[i].begin() + 4, a[i].end()),
                  std::vector<std::string>(b[i].begin() + 4, b[i].end()))
            << i;  // wgs84: not through the grid
    }
}

// local.gsb is tried first without --grid-datums, where its header names no datum the program
// accepts and the run stops with no output, then with the option, which supplies the pair.
TEST_F(GridRuns, DatumsFromTheOptionWhenTheHeaderNamesNone) {
    griv_e2e::spit(dir.work / "pts.csv", "A,42.0,12.0\n");
    const Outcome bad = griv(dir, {"convert", "--from", "ed50", "--to", "utm32-ed50", "--grid",
                                   "local.gsb", "pts.csv"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.err, HasSubstr("SYSTEM_F \"LOCAL\" and SYSTEM_T \"NEW\""));
    EXPECT_THAT(bad.err, HasSubstr("--grid-datums FROM,TO"));
    EXPECT_EQ(bad.out, "");
    // The option says utm32-ed50 while the run starts from ed50: a system given there counts by
    // its datum, so a projected one serves as well.
    const Outcome good = griv(dir, {"convert", "--from", "ed50", "--to", "etrs89", "--grid",
                                    "local.gsb", "--grid-datums", "utm32-ed50,etrs89", "pts.csv"});
    EXPECT_EQ(good.status, 0) << good.err;
    // 42 + 1/3600 = 42.000277778 and 12 - 2/3600 = 11.999444444. The comma at the end of the
    // expected text makes sure no further decimals follow.
    EXPECT_THAT(good.out, HasSubstr("A,42.000277778,11.999444444,"));  // +1", 2" west
    // A header whose ellipsoid is not the given datum's: said, and run.
    std::filesystem::copy_file(grids::grid_file("constant.gsb"), dir.work / "constant.gsb");
    // The pair is given against the header's direction, so the header's 6378388 m is compared with
    // the axis of rdn2008's ellipsoid, GRS80, which is 6378137 m. The mismatch is only a warning,
    // and the status stays 0.
    const Outcome reversed = griv(dir, {"convert", "--from", "rdn2008", "--to", "roma40",
                                        "--grid", "constant.gsb", "--grid-datums",
                                        "rdn2008,roma40", "pts.csv"});
    EXPECT_EQ(reversed.status, 0) << reversed.err;
    EXPECT_THAT(reversed.err, HasSubstr("griv: --grid constant.gsb: its MAJOR_F, 6378388.000 m, "
                                        "is not the semi-major axis of rdn2008's ellipsoid"));
}

TEST_F(GridRuns, ErrorsOfGridsAndOptionsEndWithStatusTwoAndKeepTheOutput) {
    griv_e2e::spit(dir.work / "pts.csv", "A,42.0,12.0\n");
    griv_e2e::spit(dir.work / "notes.gsb", "This is no grid.\n");
    // A marker: if a refused run opened its output for writing before checking its options, this
    // text would be lost.
    griv_e2e::spit(dir.work / "out.csv", "kept\n");
    // No --to here, since each case appends its own.
    const std::vector<std::string> base = {"convert", "--from", "roma40", "-o", "out.csv",
                                           "pts.csv"};
    // The target is rdn2008 unless a case names another. Only the last does: synth.gsb joins
    // roma40 and rdn2008, so with wgs84 as the sole target the grid would go unused, which is an
    // error.
    const struct {
        std::vector<std::string> more;
        const char* message;
        const char* to = "rdn2008";
    } cases[] = {
        {{"--grid", "notes.gsb"}, "griv: notes.gsb is not an NTv2 grid"},
        {{"--grid", "missing.gsb"}, "griv: cannot open missing.gsb: No such file"},
        {{"--grid", "synth.gsb", "--profile", "classic"}, "--grid works on the exact profile"},
        {{"--grid-datums", "roma40,rdn2008"}, "--grid-datums needs --grid"},
        {{"--grid-fallback"}, "--grid-fallback needs --grid"},
        {{"--grid", "synth.gsb", "--grid-datums", "roma40"}, "--grid-datums takes FROM,TO"},
        {{"--grid", "synth.gsb", "--grid-datums", "roma40,gb-west"}, "both on datum roma40"},
        {{"--grid", "synth.gsb", "--grid-datums", "roma40,bessel-roma"}, "no grid joins"},
        {{"--grid", "synth.gsb"},
         "joins roma40 and rdn2008: no conversion from roma40 to --to goes through it", "wgs84"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.insert(args.end(), {"--to", c.to});
        const Outcome r = griv(dir, args);
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        // One newline means one message on one line, with no usage text or second error after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(griv_e2e::slurp(dir.work / "out.csv"), "kept\n") << c.message;
    }
    // Outside the table because the base arguments fix the source as roma40. The pair given
    // matches the source's datum, so the refusal is about the MGRS source itself.
    const Outcome mgrs = griv(dir, {"convert", "--from", "mgrs-wgs84", "--to", "rdn2008", "--grid",
                                    "synth.gsb", "--grid-datums", "wgs84,rdn2008", "pts.csv"});
    EXPECT_EQ(mgrs.status, 2);
    EXPECT_THAT(mgrs.err, HasSubstr("--grid takes no MGRS source"));
}

// The grid named on the command line is the one used: a decoy of the same
// name in PROJ's data folder changes nothing, a comma is part of a name, and
// a damaged grid is refused with its reason (status 2), never read as
// "outside the grid".
TEST_F(GridRuns, TheGridNamedIsTheGridUsedAndADamagedOneIsRefused) {
    griv_e2e::spit(dir.work / "pts.csv", "A,42.0,12.0,0\n");
    // Under each name the run's folder holds constant.gsb and the decoy folder synth.gsb. Their
    // shifts differ, so the converted position tells which file was read.
    std::filesystem::copy_file(grids::grid_file("constant.gsb"), dir.work / "BETA2007.gsb");
    std::filesystem::copy_file(grids::grid_file("constant.gsb"), dir.work / "a,b.gsb");
    const std::filesystem::path decoys = dir.root / "decoys";
    std::filesystem::create_directories(decoys);
    std::filesystem::copy_file(dir.work / "synth.gsb", decoys / "BETA2007.gsb");
    std::filesystem::copy_file(dir.work / "synth.gsb", decoys / "a,b.gsb");
    // PROJ looks for its database in the folder PROJ_DATA names, so the decoy folder gets a copy
    // where one is installed at this path.
    if (std::filesystem::exists("/usr/share/proj/proj.db"))
        std::filesystem::copy_file("/usr/share/proj/proj.db", decoys / "proj.db");
    ::setenv("PROJ_DATA", decoys.c_str(), 1);
    // In PROJ's own +grids list a comma separates grids, so the second name would be taken for two
    // files if it were passed on as it is.
    for (const char* name : {"BETA2007.gsb", "a,b.gsb"}) {
        const Outcome r = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--grid",
                                     name, "--grid-datums", "roma40,rdn2008", "pts.csv"});
        EXPECT_EQ(r.status, 0) << name << r.err;
        const auto rows = csv_records(r.out);
        ASSERT_EQ(rows.size(), 2u) << r.out;
        // constant.gsb: 1" north, 2" west.
        EXPECT_NEAR(std::stod(rows[1].at(1)), 42.0 + 1.0 / 3600, 1e-9) << name;
        EXPECT_NEAR(std::stod(rows[1].at(2)), 12.0 - 2.0 / 3600, 1e-9) << name;
    }
    ::unsetenv("PROJ_DATA");
    // The copy loses its last 100 bytes, so the data ends early while the start of the file is
    // unchanged.
    std::string cut = griv_e2e::slurp(dir.work / "a,b.gsb");
    cut.resize(cut.size() - 100);
    griv_e2e::spit(dir.work / "cut.gsb", cut);
    // --grid-fallback is given on purpose: if the damage were taken for a point outside the grid,
    // this run would succeed with the seven-parameter shift and hide it.
    const Outcome r = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--grid",
                                 "cut.gsb", "--grid-fallback", "pts.csv"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("cut.gsb: a damaged NTv2 grid: truncated"));
    EXPECT_THAT(r.err, Not(HasSubstr("outside")));
}

// gb-west is on datum roma40 and rdn2008-utm32 on rdn2008, the pair synth.gsb joins. The fit was
// made on the seven-parameter conversion, so it cannot be applied on top of the grid.
TEST_F(GridRuns, AFitOfAConversionTheGridReplacesIsRefused) {
#ifndef GRIV_TEST_HAVE_FIT
    GTEST_SKIP() << "built without fits";
#else
    // Control points in Gauss-Boaga and the same converted to RDN2008 / UTM 32.
    griv_e2e::spit(dir.work / "gb.csv",
                   "PF1,1750000,4650000\nPF2,1751000,4650000\nPF3,1750000,4651200\n");
    // The conversion's own output serves as the surveyed positions, so there is next to nothing to
    // correct. The test needs only a valid fit for this pair.
    const Outcome utm = griv(dir, {"convert", "--from", "gb-west", "--to", "rdn2008-utm32",
                                   "-o", "utm.csv", "gb.csv"});
    ASSERT_EQ(utm.status, 0) << utm.err;
    const Outcome fit = griv(dir, {"fit", "--from", "gb-west", "--to", "rdn2008-utm32",
                                   "--model", "rigid", "gb.csv", "utm.csv", "-o", "fit.json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const Outcome both = griv(dir, {"convert", "--from", "gb-west", "--to", "rdn2008-utm32",
                                    "--fit", "fit.json", "--grid", "synth.gsb", "gb.csv"});
    EXPECT_EQ(both.status, 2);
    EXPECT_THAT(both.err, HasSubstr("--fit corrects the seven-parameter conversion from gb-west "
                                    "to rdn2008-utm32, which --grid synth.gsb replaces"));
    // A grid of another pair leaves the fit alone.
    const Outcome other = griv(dir, {"convert", "--from", "gb-west", "--to",
                                     "rdn2008-utm32,etrs89", "--fit", "fit.json", "--grid",
                                     "ed.gsb", "--grid-datums", "roma40,etrs89", "gb.csv"});
    // The fit applies to rdn2008-utm32 and the grid to etrs89. Without etrs89 among the targets no
    // conversion would go through ed.gsb, and the run would be refused for that instead.
    EXPECT_EQ(other.status, 0) << other.err;
#endif
}

}  // namespace

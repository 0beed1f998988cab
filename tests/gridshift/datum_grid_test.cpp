// griv::DatumGrid against PROJ's cct on grids GDAL makes: the shift both
// ways (one sub-grid and two), the datum pair from the header or given, the
// conversions through the grid, and the files and names refused.
#include "griv/datum_grid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <tuple>

#include "gridshift/grids.hpp"

namespace {

using griv::Coordinates;
using griv::DatumGrid;
using griv::SystemId;
using grids::LatLon;
using testing::HasSubstr;

// The result is dereferenced without a test, so the name must be one find_system knows; a misspelt
// key here is undefined behaviour, not a failed expectation.
SystemId sys(const char* name) { return *griv::find_system(name); }

// Points inside the varying grid (near nodes, mid-cell, by the edges, in the
// sub-grid) and outside it (the last three).
const std::vector<LatLon> INSIDE = {
    {42.0, 12.0},       {41.7, 12.1},      {40.76, 10.76},    {42.74, 13.24},
    {41.123, 11.987},   {42.4321, 12.777}, {41.99, 12.01},    {42.1, 11.9},
    {40.9, 13.1},       {41.25, 11.25},
};
// Tests append these after INSIDE, so an index of INSIDE.size() or more marks a point that must be
// refused.
const std::vector<LatLon> OUTSIDE = {{44.0, 12.0}, {42.0, 9.0}, {40.0, 14.0}};

// one.gsb: varying shifts, R40 -> F00; two.gsb: the same with a sub-grid,
// E50 -> IGM95 (make_grids.sh).
struct Grids : testing::Test {
    // A skip raised here also keeps the test's body from running, so the tests on this fixture can
    // use both paths without checking them again.
    void SetUp() override {
        one = grids::grid_file("one.gsb");
        two = grids::grid_file("two.gsb");
        if (one.empty() || two.empty()) GTEST_SKIP() << "no grids: gdal-bin is missing";
    }
    std::filesystem::path one, two;
    // Holds the byte-reversed copy that EitherByteOrderReadsAlike writes.
    griv_test::TempDir dir;
};

// Runs the same points through griv and through cct, for both files and both directions. The two
// must agree on which points have a shift as well as on its value.
TEST_F(Grids, ShiftsAsCctDoesBothWaysAndRefusesOutside) {
    double worst = 0;
    for (const auto& path : {one, two}) {
        SCOPED_TRACE(path.filename().string());
        const DatumGrid g(path.string());
        // The order matters: inside points first, outside ones after, since the loop below tells
        // them apart by index alone.
        std::vector<LatLon> pts = INSIDE;
        pts.insert(pts.end(), OUTSIDE.begin(), OUTSIDE.end());
        for (const bool inverse : {false, true}) {
            const auto want = grids::cct(path, pts, inverse);
            ASSERT_EQ(want.size(), pts.size());
            for (std::size_t i = 0; i < pts.size(); ++i) {
                // Coordinates takes latitude first, then longitude, then height. The 17.5 is there
                // to be found unchanged in the result, as a grid shifts only the horizontal
                // position.
                const Coordinates p{pts[i].lat, pts[i].lon, 17.5};
                const auto got = inverse ? g.inverse(p) : g.forward(p);
                const bool outside = i >= INSIDE.size();
                EXPECT_EQ(got.has_value(), !outside) << i;
                EXPECT_EQ(want[i].has_value(), !outside) << i;
                // A point without both results has nothing to measure. If that was wrong, the two
                // expectations above have already recorded it.
                if (!got || !want[i]) continue;
                const double d = std::max(std::fabs(got->c1 - want[i]->lat),
                                          std::fabs(got->c2 - want[i]->lon));
                worst = std::max(worst, d);
                // 1e-9 degree of latitude is about 0.1 mm on the ground.
                EXPECT_LT(d, 1e-9) << i << (inverse ? " inverse" : " forward");
                EXPECT_EQ(got->h, 17.5);
                // The shift is the grid's, not nothing: some seconds of arc.
                EXPECT_GT(std::fabs(got->c1 - p.c1), 0.5 / 3600) << i;
            }
        }
    }
    std::printf("griv grid against cct: %.3g degree at most\n", worst);
}

// On one grid: across the edge of the synthetic sub-grid the shift jumps by
// seconds, which no iteration can undo.
TEST_F(Grids, TheInverseUndoesTheForwardShift) {
    const DatumGrid g(one.string());
    for (const LatLon& p : INSIDE) {
        // The result of the forward shift goes straight into inverse, so any error in either step
        // shows in the sum of the two.
        const auto f = g.forward({p.lat, p.lon, 0});
        ASSERT_TRUE(f);
        const auto back = g.inverse(*f);
        ASSERT_TRUE(back);
        // 1e-11 degree is about a micrometre, a hundred times tighter than the comparison with
        // cct, because here both directions read the same stored shifts.
        EXPECT_NEAR(back->c1, p.lat, 1e-11);
        EXPECT_NEAR(back->c2, p.lon, 1e-11);
    }
}

TEST_F(Grids, TheFinerSubgridRulesWhereItLies) {
    const DatumGrid g(two.string());
    // A node of the sub-grid: 5" north, 6" west (PROJ keeps the shifts as
    // single-precision radians: 4e-11 degree).
    const auto p = g.forward({42.0, 12.0, 0});
    ASSERT_TRUE(p);
    // 5" is 5/3600 = 0.00138889 degree, giving 42.00138889; 6" west lowers the longitude by
    // 0.00166667 to 11.99833333. The tolerance of 1e-10 leaves room for the single-precision error
    // of 4e-11.
    EXPECT_NEAR(p->c1, 42.0 + 5.0 / 3600, 1e-10);
    EXPECT_NEAR(p->c2, 12.0 - 6.0 / 3600, 1e-10);
    EXPECT_EQ(g.overview().subgrids, 2);
}

// ---------------------------------------------------------------- the header

TEST(GridNames, HeaderNamesOfTheDatumsOfCentralItaly) {
    // The spellings cover short and long names of one datum, and the lookup must ignore case and
    // blanks, inside the name (roma 40) as well as around it.
    const struct {
        const char* name;
        const char* datum;
    } cases[] = {
        {"R40", "roma40"},     {"MM1940", "roma40"},   {"Roma40", "roma40"},  {"roma 40", "roma40"},
        {"E50", "ed50"},       {"ED50", "ed50"},       {"F00", "rdn2008"},    {"ETRF2000", "rdn2008"},
        {"RDN2008", "rdn2008"}, {"F89", "etrs89"},     {"ETRF89", "etrs89"},  {"ETRS89", "etrs89"},
        {"IGM95", "etrs89"},   {"  igm95 ", "etrs89"}, {"WGS84", "wgs84"},
    };
    for (const auto& c : cases) {
        const auto d = griv::grid_datum_named(c.name);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(*d, c.datum) << c.name;
    }
    // Near misses must not be guessed at: "R4O" ends in the letter O, not a zero, and "gb-west" is
    // a system's key, which the constructor accepts as an argument but which is no header name.
    for (const char* bad : {"", "NAD27", "ETRF2014", "R4O", "gb-west"})
        EXPECT_FALSE(griv::grid_datum_named(bad)) << bad;
}

TEST(GridHeader, TheDatumPairComesFromTheHeaderOrIsGiven) {
    GRIV_GRID_OR_SKIP(known, "constant.gsb");
    GRIV_GRID_OR_SKIP(odd, "local.gsb");
    // With only a path the pair is worked out from the header's names: MM1940 gives roma40 and
    // ETRF2000 gives rdn2008.
    const DatumGrid g(known.string());
    EXPECT_EQ(g.from_datum(), "roma40");
    EXPECT_EQ(g.to_datum(), "rdn2008");
    EXPECT_EQ(g.from_system(), sys("roma40"));
    EXPECT_EQ(g.to_system(), sys("rdn2008"));
    EXPECT_EQ(g.overview().system_from, "MM1940");
    EXPECT_EQ(g.overview().system_to, "ETRF2000");
    EXPECT_FALSE(g.overview().big_endian);
    // Its MAJOR_F is International 1924's, as Roma 1940's; MAJOR_T is 0, not stated.
    EXPECT_EQ(g.overview().major_from, 6378388.0);
    EXPECT_EQ(g.overview().minor_from, 6356911.946);
    EXPECT_EQ(g.overview().major_to, 0.0);
    // An empty string means no disagreement. A major axis of 0 in the header counts as not stated,
    // so the GRS80 side raises no complaint here.
    EXPECT_EQ(g.ellipsoid_mismatch(), "");
    // A pair given by the caller replaces the header's. ED50 also lies on International 1924, so
    // the 6378388 m of MAJOR_F still fits.
    EXPECT_EQ(DatumGrid(known.string(), "ed50", "etrs89").ellipsoid_mismatch(), "");
    // The pair given the wrong way round: rdn2008's ellipsoid is GRS80.
    EXPECT_EQ(DatumGrid(known.string(), "rdn2008", "roma40").ellipsoid_mismatch(),
              "--grid " + known.string() +
                  ": its MAJOR_F, 6378388.000 m, is not the semi-major axis of rdn2008's "
                  "ellipsoid, 6378137.000 m (the datum pair the wrong way round, or another "
                  "grid's?)");

    // This header's names match no datum and no pair is given. The error must quote both names and
    // point to the option that supplies the pair.
    try {
        DatumGrid bad(odd.string());
        ADD_FAILURE() << "no error";
    } catch (const griv::GridDatumError& e) {
        EXPECT_THAT(e.what(), HasSubstr("SYSTEM_F \"LOCAL\" and SYSTEM_T \"NEW\""));
        EXPECT_THAT(e.what(), HasSubstr("--grid-datums"));
    }
    // Given: datum keys, header names or any system of the datum.
    const struct {
        const char *from, *to, *datum_from, *datum_to;
    } given[] = {
        {"gb-west", "rdn2008-utm33", "roma40", "rdn2008"},
        {"ED50", "etrs89", "ed50", "etrs89"},
        {"utm32-ed50", "wgs84", "ed50", "wgs84"},
        {"EPSG:4265", "F89", "roma40", "etrs89"},
    };
    // Each argument is reduced to its datum: gb-west and EPSG:4265 both end as roma40, and a
    // header name such as F89 ends as etrs89. The same file with the unknown names now opens.
    for (const auto& c : given) {
        const DatumGrid h(odd.string(), c.from, c.to);
        EXPECT_EQ(h.from_datum(), c.datum_from) << c.from;
        EXPECT_EQ(h.to_datum(), c.datum_to) << c.to;
    }
    // Three separate refusals: a system that exists but whose datum no grid joins, a name that is
    // not known at all, and two different systems that share one datum and so leave nothing to
    // shift.
    for (const auto& [f, t, why] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"bessel-genova", "rdn2008", "no grid joins"},
             {"nowhere", "rdn2008", "unknown datum or system \"nowhere\""},
             {"gb-west", "roma40-mm", "both on datum roma40"}}) {
        try {
            DatumGrid bad(odd.string(), f, t);
            ADD_FAILURE() << f << " " << t;
        } catch (const griv::GridDatumError& e) {
            EXPECT_THAT(e.what(), HasSubstr(why));
        }
    }
}

TEST(GridHeader, FilesThatAreNoNtv2GridAreRefused) {
    griv_test::TempDir dir;
    // The text starts with the name of an NTv2 file's first record, so a check of those eight
    // letters alone would let it through.
    griv_test::spit(dir.path / "text.gsb", "NUM_OREC is what this file says, and no more\n");
    griv_test::spit(dir.path / "empty.gsb", "");
    GRIV_GRID_OR_SKIP(tif, "grid.tif");
    for (const std::filesystem::path& path : {dir.path / "text.gsb", dir.path / "empty.gsb", tif}) {
        const std::string p = path.string(), name = path.filename().string();
        EXPECT_THROW(griv::read_ntv2_overview(p), griv::GridFileError) << name;
        try {
            // The pair is given so that the refusal must come from the file's content, not from
            // datum names that could not be read.
            DatumGrid g(p, "roma40", "rdn2008");
            ADD_FAILURE() << name;
        } catch (const griv::GridFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr("is not an NTv2 grid")) << name;
        }
    }
    // A file that cannot be opened is the same exception type as one that is no grid; only the
    // message tells them apart.
    try {
        DatumGrid g((dir.path / "missing.gsb").string());
        ADD_FAILURE();
    } catch (const griv::GridFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot open"));
    }
}

// A header that states both ellipsoids, as real grids do: Hayford on Roma
// 1940's side, GRS80 on RDN2008's, each record read from its own place.
TEST(GridHeader, BothEllipsoidsStatedAreReadAndAgreeWithThePair) {
    GRIV_GRID_OR_SKIP(stated, "stated.gsb");
    const DatumGrid g(stated.string());
    EXPECT_EQ(g.overview().major_from, 6378388.0);
    EXPECT_EQ(g.overview().minor_from, 6356911.946);
    EXPECT_EQ(g.overview().major_to, 6378137.0);
    EXPECT_EQ(g.overview().minor_to, 6356752.314);
    EXPECT_EQ(g.ellipsoid_mismatch(), "");
    // The pair is reversed: etrs89 lies on GRS80, with 6378137 m, while the header's from side
    // states 6378388 m, which is 251 m more.
    EXPECT_THAT(DatumGrid(stated.string(), "etrs89", "ed50").ellipsoid_mismatch(),
                HasSubstr("its MAJOR_F, 6378388.000 m, is not the semi-major axis of etrs89's"));
}

// Bytes of a GDAL-made grid changed in place: the damaged files a download or
// a hand-made grid leaves. Each is refused before PROJ reads it, with its reason.
struct Damage {
    // The name labels the trace and also becomes the damaged file's name. The change edits the
    // bytes in place and may shorten them; the reason is a part of the message that must appear.
    const char* name;
    const char* grid;
    std::function<void(std::string&)> change;
    const char* reason;
};

// The offset of sub-grid k's header (0 first) in an NTv2 file, little-endian.
std::size_t subgrid_at(const std::string& f, int k) {
    // The overview header is 11 records of 16 bytes, so sub-grid 0 starts at byte 176. Each
    // sub-grid is a header of the same size and then 16 bytes a node, four floats; its node count
    // is the value in the last record, at 10 * 16 + 8. After a first sub-grid of 25 nodes the next
    // would start at 176 + 176 + 400 = 752. The counts of the sub-grids before k must still be
    // intact when this is called.
    std::size_t at = 11 * 16;
    for (int i = 0; i < k; ++i) {
        std::int32_t count = 0;
        std::memcpy(&count, f.data() + at + 10 * 16 + 8, 4);
        at += 11 * 16 + 16 * static_cast<std::size_t>(count);
    }
    return at;
}

TEST(GridHeader, DamagedGridsAreRefusedWithTheirReasons) {
    GRIV_GRID_OR_SKIP(constant, "constant.gsb");
    GRIV_GRID_OR_SKIP(two, "two.gsb");
    // Writes the float in the machine's own byte order, which matches these files on a
    // little-endian machine.
    const auto put_float = [](std::string& f, std::size_t at, float v) {
        std::memcpy(f.data() + at, &v, 4);
    };
    // Offsets are from a sub-grid's header, with its nodes starting at 176. Keeping 200 bytes of
    // the 25 nodes' 400 leaves the file 200 short. Node 8 starts at 16 * 7 and its first float is
    // the latitude shift; the longitude shift is the next, at + 4. Messages count records, nodes
    // and sub-grids from 1, the offsets from 0, so record 5 is at 4 * 16.
    const std::vector<Damage> cases = {
        {"truncated", "constant.gsb", [](std::string& f) { f.resize(subgrid_at(f, 0) + 176 + 200); },
         "truncated: sub-grid 1 \"\" holds 25 nodes, the file ends 200 bytes short of them"},
        {"no data", "constant.gsb", [](std::string& f) { f.resize(subgrid_at(f, 0) + 176); },
         "truncated"},
        {"header cut", "two.gsb", [](std::string& f) { f.resize(subgrid_at(f, 1) + 40); },
         "truncated: the header of sub-grid 2 of 2 is missing"},
        {"nan shift", "constant.gsb",
         [&](std::string& f) { put_float(f, subgrid_at(f, 0) + 176 + 16 * 7, std::nanf("")); },
         "sub-grid 1 \"\": the latitude shift of node 8 is not finite"},
        {"inf shift", "constant.gsb",
         [&](std::string& f) { put_float(f, subgrid_at(f, 0) + 176 + 4, INFINITY); },
         "the longitude shift of node 1 is not finite"},
        {"count", "constant.gsb",
         [](std::string& f) { f[subgrid_at(f, 0) + 160 + 8] = 24; },
         "GS_COUNT is 24, its extent has 25 nodes"},
        {"spacing", "constant.gsb",
         [](std::string& f) {
             // The record at 8 * 16 holds the latitude spacing, a double behind its eight-byte
             // name. Zero must be caught before the extent is divided by it to count nodes.
             const double zero = 0;
             std::memcpy(f.data() + subgrid_at(f, 0) + 8 * 16 + 8, &zero, 8);
         },
         "its extent or spacing is empty or negative"},
        {"duplicate names", "two.gsb",
         [](std::string& f) { f.replace(subgrid_at(f, 1) + 8, 8, "OUTER   "); },
         "two sub-grids are named \"OUTER\""},
        {"no parent", "two.gsb",
         [](std::string& f) { f.replace(subgrid_at(f, 1) + 16 + 8, 8, "NOWHERE "); },
         "sub-grid \"INNER\" names a parent \"NOWHERE\" that is no other sub-grid"},
        {"record name", "two.gsb",
         [](std::string& f) { f.replace(subgrid_at(f, 1) + 4 * 16, 8, "S_LATX  "); },
         "sub-grid 2: record 5 is \"S_LATX\", not S_LAT"},
    };
    griv_test::TempDir dir;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are read afresh for each case, so one damage never carries over into the next.
        std::string bytes = griv_test::slurp(std::string(c.grid) == "two.gsb" ? two : constant);
        c.change(bytes);
        const auto path = dir.path / (std::string(c.name) + ".gsb");
        griv_test::spit(path, bytes);
        try {
            // The pair is given, so the header's names cannot be the cause of a refusal.
            DatumGrid g(path.string(), "roma40", "rdn2008");
            ADD_FAILURE() << "accepted";
        } catch (const griv::GridFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string() + ": a damaged NTv2 grid: "));
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
    }
}

// The file named is the file read: a relative name is this folder's file,
// never one of the same name in PROJ's data folder; commas, blanks and "@"
// are part of the name.
TEST(GridHeader, TheFileNamedIsTheFileReadWhateverPROJsSearchPathHolds) {
    GRIV_GRID_OR_SKIP(constant, "constant.gsb");
    GRIV_GRID_OR_SKIP(one, "one.gsb");
    griv_test::TempDir here, decoys;
    // The folder and PROJ_DATA back as they were, whatever happens.
    struct Restore {
        // The members are initialised in this order, before the test changes anything. The text of
        // PROJ_DATA is copied because the pointer from getenv may no longer hold it after setenv;
        // later the pointer serves only to tell unset from set.
        std::filesystem::path cwd = std::filesystem::current_path();
        const char* data = std::getenv("PROJ_DATA");
        std::string saved = data ? data : "";
        // Runs on an early return from an ASSERT and on an exception too. The object is declared
        // after the two temporary folders, so it is destroyed first and the process has left
        // here.path before they go.
        ~Restore() {
            std::filesystem::current_path(cwd);
            if (data) ::setenv("PROJ_DATA", saved.c_str(), 1);
            else ::unsetenv("PROJ_DATA");
        }
    } restore;
    // PROJ's data folder as it is, and a decoy in it.
    if (std::filesystem::exists("/usr/share/proj/proj.db"))
        std::filesystem::copy_file("/usr/share/proj/proj.db", decoys.path / "proj.db");
    ::setenv("PROJ_DATA", decoys.path.c_str(), 1);
    // From here on a bare name means a file in this folder. The paths in constant and one are
    // still opened below, so they must be absolute.
    std::filesystem::current_path(here.path);
    // 1" north, 2" west at every node: constant.gsb's shift.
    for (const char* name : {"constant.gsb", "a,b.gsb", "@opt.gsb", "with blank.gsb", "q\"uote.gsb"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(constant, here.path / name);
        std::filesystem::copy_file(one, decoys.path / name);  // other shifts, the same name
        const DatumGrid g(name);
        const auto p = g.forward({42.0, 12.0, 0});
        ASSERT_TRUE(p);
        // constant.gsb gives 42 + 1/3600 = 42.00027778 and 12 - 2/3600 = 11.99944444. The decoy of
        // the same name carries other shifts, so reading it would fail here.
        EXPECT_NEAR(p->c1, 42.0 + 1.0 / 3600, 1e-10);
        EXPECT_NEAR(p->c2, 12.0 - 2.0 / 3600, 1e-10);
        EXPECT_EQ(g.path(), name);
    }
    // Two grids in one process keep their own files.
    const DatumGrid a("constant.gsb"), b(one.string());
    // Both grids are open at once before either is used, so a second one that replaced the first
    // would make the two latitudes equal.
    EXPECT_NE(a.forward({41.7, 12.1, 0})->c1, b.forward({41.7, 12.1, 0})->c1);
}

// The file with every number's bytes reversed: NTv2 as a big-endian machine
// writes it.
std::string big_endian_copy(const std::string& le) {
    // Names and counts are read from le while only be is changed, since a count already reversed
    // could not be used to find the next sub-grid.
    std::string be = le;
    auto swap = [&](std::size_t at, std::size_t n) { std::reverse(be.begin() + at, be.begin() + at + n); };
    auto name_is = [&](std::size_t at, const char* n) { return le.compare(at, 8, n) == 0; };
    std::size_t at = 0;
    // Only the integers (4 bytes) and the ellipsoid axes (8 bytes) are reversed. The remaining
    // records hold text, which has no byte order. Names are compared over all eight bytes, so
    // shorter ones need their trailing blanks.
    for (int r = 0; r < 11; ++r, at += 16) {
        if (name_is(at, "NUM_OREC") || name_is(at, "NUM_SREC") || name_is(at, "NUM_FILE"))
            swap(at + 8, 4);
        else if (name_is(at, "MAJOR_F ") || name_is(at, "MINOR_F ") || name_is(at, "MAJOR_T ") ||
                 name_is(at, "MINOR_T "))
            swap(at + 8, 8);
    }
    // Each turn consumes one sub-grid, its header and its nodes, and leaves at on the next header
    // or on the END record, which is copied as it is.
    while (at + 16 <= le.size() && !name_is(at, "END     ")) {
        std::int32_t count = 0;
        // The first four records are text (name, parent and two dates), records 4 to 9 are
        // doubles, and the last is the node count, a 4-byte integer.
        for (int r = 0; r < 11; ++r, at += 16) {
            if (name_is(at, "GS_COUNT")) {
                std::memcpy(&count, le.data() + at + 8, 4);
                swap(at + 8, 4);
            } else if (r >= 4) {
                swap(at + 8, 8);
            }
        }
        // Four floats a node: 25 nodes make 100 reversals and move at on by 400 bytes.
        for (std::int32_t k = 0; k < 4 * count; ++k, at += 4) swap(at, 4);
    }
    return be;
}

TEST_F(Grids, EitherByteOrderReadsAlike) {
    const auto be_path = dir.path / "two_be.gsb";
    griv_test::spit(be_path, big_endian_copy(griv_test::slurp(two)));
    const DatumGrid le(two.string()), be(be_path.string());
    EXPECT_TRUE(be.overview().big_endian);
    EXPECT_EQ(be.overview().subgrids, 2);
    EXPECT_EQ(be.from_datum(), "ed50");
    EXPECT_EQ(be.to_datum(), "etrs89");
    for (const LatLon& p : INSIDE) {
        // Compared exactly below, without a tolerance: once the order is undone both files hold
        // the same numbers, so the results must match to the last bit.
        const auto a = le.forward({p.lat, p.lon, 0}), b = be.forward({p.lat, p.lon, 0});
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->c1, b->c1);
        EXPECT_EQ(a->c2, b->c2);
    }
}

// ---------------------------------------------------------------- conversions

TEST_F(Grids, ConversionsBetweenThePairGoThroughTheGridTheOthersAsBefore) {
    const DatumGrid g(one.string());  // roma40 -> rdn2008
    const SystemId gb = sys("gb-west"), roma = sys("roma40"), rdn = sys("rdn2008"),
                   utm = sys("rdn2008-utm32"), mm = sys("roma40-mm");
    const Coordinates p{1750000.0, 4650000.0, 250.0};  // Gauss-Boaga west, 12 E 42 N
    // Forward: the grid on the Roma 1940 position, the seven parameters' height.
    const Coordinates on_roma = griv::convert(gb, p, roma);
    const auto want = grids::cct(one, {{on_roma.c1, on_roma.c2}}, false);
    ASSERT_TRUE(want[0]);
    const Coordinates got = g.convert(gb, p, rdn);
    EXPECT_NEAR(got.c1, want[0]->lat, 1e-9);
    EXPECT_NEAR(got.c2, want[0]->lon, 1e-9);
    EXPECT_EQ(got.h, griv::convert(gb, p, rdn).h);
    // Projected on RDN2008 with no other shift.
    const Coordinates e = g.convert(gb, p, utm);
    // Exact equality asks that the grid's result be projected by the library's own conversion,
    // with no datum step in between.
    const Coordinates e_want = griv::convert(rdn, got, utm);
    EXPECT_EQ(e.c1, e_want.c1);
    EXPECT_EQ(e.c2, e_want.c2);
    // Backward, to the Monte Mario longitudes of roma40-mm.
    const auto back = grids::cct(one, {{got.c1, got.c2}}, true);
    ASSERT_TRUE(back[0]);
    const Coordinates r = g.convert(rdn, got, mm);
    // The height is 0 because only the two horizontal values of this result are compared; the
    // height is checked against the library separately.
    const Coordinates r_want = griv::convert(roma, {back[0]->lat, back[0]->lon, 0}, mm);
    EXPECT_NEAR(r.c1, r_want.c1, 1e-9);
    EXPECT_NEAR(r.c2, r_want.c2, 1e-9);
    EXPECT_EQ(r.h, griv::convert(rdn, got, mm).h);
    // Other pairs: the library's conversion, bit for bit.
    for (const char* other : {"wgs84", "ed50", "utm33-wgs84", "etrs89", "gb-east"}) {
        // A pair goes through the grid only when its two ends lie on the grid's two datums. wgs84
        // and etrs89 are not rdn2008 here, however close, and gb-east is on the same datum as
        // gb-west.
        EXPECT_FALSE(g.shifts(gb, sys(other))) << other;
        const Coordinates a = g.convert(gb, p, sys(other)), b = griv::convert(gb, p, sys(other));
        EXPECT_EQ(a.c1, b.c1) << other;
        EXPECT_EQ(a.c2, b.c2) << other;
        EXPECT_EQ(a.h, b.h) << other;
    }
    // True for the backward direction as well, and for projected systems at both ends.
    EXPECT_TRUE(g.shifts(utm, gb));
    EXPECT_FALSE(g.shifts(gb, mm));
}

TEST_F(Grids, ConvertSomeFillsEveryWantedSystemAndFallsBackOnlyWhenAsked) {
    const DatumGrid g(one.string());
    const SystemId from = sys("roma40");
    const std::vector<SystemId> wanted = {sys("rdn2008"), sys("rdn2008-utm33"), sys("wgs84"),
                                          sys("mgrs-wgs84"), sys("gb-east")};
    // Results are stored at each system's own index, so the vectors need room for all systems
    // although only five are wanted.
    std::vector<griv::Result> out(griv::systems().size()), lib(griv::systems().size());
    // Inside, without a height: heights stay NaN.
    const Coordinates in{42.1, 12.3, std::nan("")};
    // The return value tells whether the library's conversion stood in for the grid: false here,
    // true for the outside point below once fallback is allowed.
    EXPECT_FALSE(g.convert_some(from, in, wanted, out));
    griv::convert_some(from, in, wanted, lib);
    for (SystemId id : wanted) {
        SCOPED_TRACE(std::string(griv::info(id).key));
        EXPECT_TRUE(std::isnan(out[id.index].coord.h));
        const bool mgrs = griv::info(id).kind == griv::Kind::Mgrs;
        if (!g.shifts(from, id)) {
            EXPECT_EQ(out[id.index].mgrs, lib[id.index].mgrs);
            if (!mgrs) {
                EXPECT_EQ(out[id.index].coord.c1, lib[id.index].coord.c1);
            }
        } else {
            // A value equal to the library's would mean that the grid had been bypassed.
            EXPECT_NE(out[id.index].coord.c1, lib[id.index].coord.c1);
        }
    }
    // Outside: refused, or the library's conversion with fallback.
    const Coordinates far{45.5, 9.2, 100.0};
    // One wanted system that needs the grid is enough to refuse the whole call; wgs84 alone would
    // pass, as the single conversion below shows.
    EXPECT_THROW(g.convert_some(from, far, wanted, out), griv::OutsideGrid);
    EXPECT_THROW(g.convert(from, far, sys("rdn2008")), griv::OutsideGrid);
    EXPECT_NO_THROW(g.convert(from, far, sys("wgs84")));  // not through the grid
    // The last argument allows the fallback. The digits before it are spelled out only to reach
    // it.
    EXPECT_TRUE(g.convert_some(from, far, wanted, out, griv::MGRS_DIGITS_MAX, true));
    griv::convert_some(from, far, wanted, lib);
    for (SystemId id : wanted) {
        EXPECT_EQ(out[id.index].mgrs, lib[id.index].mgrs);
        EXPECT_EQ(out[id.index].coord.h, lib[id.index].coord.h);
        if (griv::info(id).kind != griv::Kind::Mgrs) {
            EXPECT_EQ(out[id.index].coord.c2, lib[id.index].coord.c2);
        }
    }
}

TEST_F(Grids, OneGridServesSeveralThreads) {
    const DatumGrid g(two.string());
    std::vector<Coordinates> alone;
    // The answers of a single thread, taken first, are what the threads' results are held against.
    for (const LatLon& p : INSIDE) alone.push_back(*g.forward({p.lat, p.lon, 0}));
    std::vector<Coordinates> a(INSIDE.size()), b(INSIDE.size());
    auto run = [&](std::vector<Coordinates>& into) {
        // 200 rounds of 10 points make 2000 calls in each thread, so that the two overlap. Each
        // writes to its own vector and they share only the grid.
        for (int rep = 0; rep < 200; ++rep)
            for (std::size_t i = 0; i < INSIDE.size(); ++i)
                into[i] = *g.forward({INSIDE[i].lat, INSIDE[i].lon, 0});
    };
    std::thread t1(run, std::ref(a)), t2(run, std::ref(b));
    // Both threads must have ended before the vectors are read.
    t1.join();
    t2.join();
    for (std::size_t i = 0; i < INSIDE.size(); ++i) {
        EXPECT_EQ(a[i].c1, alone[i].c1);
        EXPECT_EQ(b[i].c2, alone[i].c2);
    }
}

}  // namespace

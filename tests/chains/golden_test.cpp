// Whole points against known-good output records.
//
// Sources:
// - the example runs in fixtures/examples (letters A, B, G, J, M, V): each
//   point's typed values as its GRIV.INP gives them, its CSV row, report lines
//   and DXF entities as the expected files hold them;
// - fixtures/chains/families: all 22 letters, expected files written by the
//   independent Python implementation griv_reference.py (which reproduces
//   every example point above byte for byte).
// Records must agree byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chains/convert.hpp"
#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_tables.hpp"
#include "report/csv.hpp"
#include "report/dxf.hpp"
#include "report/print_selection.hpp"
#include "report/report_lines.hpp"
#include "report_records.hpp"

namespace griv {
namespace {

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

struct TypedPoint {
    char letter;
    std::string code;
    double COORD1, COORD2, QUOTA;  // as GCOOR returns them; J: decoded below
    std::string ref;               // J only, as typed
};

PointResult convert(const TypedPoint& t) {
    if (t.letter == 'J' || t.letter == 'j') {
        const std::string ref = MGRS_ANSWER(t.ref);
        double lon = 0.0, lat = 0.0;
        EXPECT_TRUE(DECODE_MGRS(ref, lon, lat)) << t.ref;
        return CONVERT_POINT(t.letter, t.code, lat, lon, 0.0, ref);
    }
    return CONVERT_POINT(t.letter, t.code, t.COORD1, t.COORD2, t.QUOTA);
}

// The report block of point n of a GRIV.TXT: its heading and the lines that
// follow up to the next empty record.
std::vector<std::string> reportBlock(const std::vector<std::string>& txt, int n) {
    int seen = -1;
    for (std::size_t i = 0; i < txt.size(); ++i) {
        if (txt[i].rfind(" codice ", 0) == 0 && ++seen == n) {
            std::vector<std::string> block;
            for (std::size_t j = i; j < txt.size() && !txt[j].empty(); ++j) block.push_back(txt[j]);
            return block;
        }
    }
    ADD_FAILURE() << "no report block " << n;
    return {};
}

// Checks point n of an expected run against the records of the point. The
// expected report may leave out lines (print selections off): each line it
// holds must equal the line with the same label, in the same order.
void checkPoint(const std::string& run, int n, const PointResult& p) {
    SCOPED_TRACE(run + " point " + std::to_string(n) + " \"" + p.CODICE + "\"");
    const std::string dir = std::string(GRIV_FIXTURES) + "/" + run + "/expected/batch/";

    const auto csv = readLines(dir + "GRIV.CSV");
    std::string row;
    CSV_ROW(row, p);
    ASSERT_LT(static_cast<std::size_t>(n + 1), csv.size());
    EXPECT_EQ(row, csv[n + 1] + "\n");

    std::string rec;
    report_records(rec, p, PrintSelection{});
    const auto all = splitLines(rec);
    const auto expected = reportBlock(readLines(dir + "GRIV.TXT"), n);
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], "");
    EXPECT_EQ(all[1], expected[0]);
    std::size_t k = 2;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        while (k < all.size() && all[k].compare(0, 19, expected[i], 0, 19) != 0) ++k;
        ASSERT_LT(k, all.size()) << "no line like: " << expected[i];
        EXPECT_EQ(all[k], expected[i]);
    }

    // DXF: four opening records, then 30 records per point
    const auto dxf = readLines(dir + "GRIV.DXF");
    std::string ent;
    DXF_ENTITIES(ent, p);
    const auto mine = splitLines(ent);
    ASSERT_EQ(mine.size(), 30u);
    ASSERT_GE(dxf.size(), 4u + 30u * (n + 1));
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(mine[i], dxf[4 + 30 * n + i]) << "DXF record " << i;
}

struct ExamplePoint {
    const char* run;
    int n;
    TypedPoint typed;
};

// Typed values from each example's GRIV.INP (plane: East typed first, here
// COORD2; cadastral: Y typed first, here COORD2).
const ExamplePoint EXAMPLES[] = {
    {"examples/letter-A", 0, {'a', "P.1", 420825.601, 2458.597, 1534.783, ""}},
    {"examples/letter-A", 1, {'A', "IGM 2/7", 431109.1291, -21052.1515, 3375.52, ""}},
    {"examples/letter-J-mgrs", 0, {'j', "Vertice 1", 0, 0, 0, "32tpp03590578"}},
    {"examples/letter-J-mgrs", 1, {'J', "P.2", 0, 0, 0, "32SPH79149254"}},
    {"examples/letter-M-cadastral", 0, {'m', "P.1", 121808.740, 154959.881, 2685.85, ""}},
    {"examples/letter-M-cadastral", 1, {'M', "2", -259379.440, 491712.850, 99.349, ""}},
    {"examples/letter-V", 0, {'v', "trig 1 bis", 391154.546, 11929.305, 2820.300, ""}},
    {"examples/letter-V", 1, {'V', "Vertice 2", 425119.667, -14530.864, 86.478, ""}},
    {"examples/options", 0, {'A', "only Roma40 off", 423015.5, 123045.25, 250.0, ""}},
    {"examples/options", 1, {'A', "all on again", 423015.5, 123045.25, 250.0, ""}},
    {"examples/options", 2, {'G', "all asked off", 423015.5, 123045.25, 250.0, ""}},
    {"examples/options", 3, {'M', "mixed", -2345.25, 1234.5, 0.0, ""}},
    {"examples/options", 4, {'A', "after x", 423015.5, 123045.25, 250.0, ""}},
    {"examples/options", 5, {'A', "after empty", 423015.5, 123045.25, 250.0, ""}},
    {"examples/options", 6, {'B', "after S-word", 4700000.0, 1650000.0, 7.0, ""}},
};

TEST(Golden, ExampleRunsPointByPoint) {
    for (const ExamplePoint& e : EXAMPLES) checkPoint(e.run, e.n, convert(e.typed));
}

// families/points.tsv: letter, code, COORD1, COORD2, QUOTA (%.17g; for J the
// decoded latitude and longitude), reference.
std::vector<TypedPoint> familyPoints() {
    std::vector<TypedPoint> pts;
    for (const std::string& line :
         readLines(std::string(GRIV_FIXTURES) + "/chains/families/points.tsv")) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        if (f.size() != 6) {
            ADD_FAILURE() << "bad points.tsv line: " << line;
            continue;
        }
        pts.push_back({f[0][0], f[1], std::strtod(f[2].c_str(), nullptr),
                       std::strtod(f[3].c_str(), nullptr), std::strtod(f[4].c_str(), nullptr),
                       f[5]});
    }
    return pts;
}

TEST(Golden, EveryLetterFamiliesRun) {
    const auto pts = familyPoints();
    ASSERT_GE(pts.size(), 22u);
    std::string letters;
    for (std::size_t n = 0; n < pts.size(); ++n) {
        const TypedPoint& t = pts[n];
        letters += t.letter;
        // J points are given decoded here: the reference is the typed one
        const PointResult p = CONVERT_POINT(t.letter, t.code, t.COORD1, t.COORD2, t.QUOTA, t.ref);
        checkPoint("chains/families", static_cast<int>(n), p);
    }
    for (char c : std::string("ABCDEFGHIJLMNOPQRSTUVW"))
        EXPECT_NE(letters.find_first_of(std::string{c, static_cast<char>(c - 'A' + 'a')}),
                  std::string::npos)
            << "no point for letter " << c;
}

// With every line on, a point's report is the whole 24-record block.
TEST(Golden, FamiliesReportIsWholeBlock) {
    const auto pts = familyPoints();
    const auto txt =
        readLines(std::string(GRIV_FIXTURES) + "/chains/families/expected/batch/GRIV.TXT");
    ASSERT_EQ(txt.size(), 24 * pts.size());
    for (std::size_t n = 0; n < pts.size(); ++n) {
        const TypedPoint& t = pts[n];
        std::string rec;
        report_records(rec, CONVERT_POINT(t.letter, t.code, t.COORD1, t.COORD2, t.QUOTA, t.ref),
                       PrintSelection{});
        std::string want;
        for (std::size_t i = 24 * n; i < 24 * (n + 1); ++i) want += txt[i] + "\n";
        EXPECT_EQ(rec, want) << "point " << n;
    }
}

}  // namespace
}  // namespace griv

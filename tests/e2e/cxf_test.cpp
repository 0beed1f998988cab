// CXF cadastral sheets as the surveyor gets them, made at test time: griv
// convert to a GeoPackage (read back by ogrinfo and ogr2ogr, every vertex
// against griv convert's point-list path), the strict reader's errors with
// their lines, and the fit of the sheet on its fiducial points measured in
// RDN2008 (against numpy's least squares).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"

namespace griv_e2e {
namespace {

using griv_test::command_output;

using Table = std::vector<std::map<std::string, std::string>>;

Table table(const std::string& text) {
    const auto rows = csv_records(text);
    Table out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::map<std::string, std::string> m;
        for (std::size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c)
            m[rows[0][c]] = rows[r][c];
        out.push_back(m);
    }
    return out;
}

// A layer of a GeoPackage as a table, its geometry as WKT.
Table dump(const TempDir& dir, const std::string& file, const std::string& layer) {
    return table(sh(dir, "ogr2ogr -f CSV /vsistdout/ '" + file + "' '" + layer +
                             "' -lco GEOMETRY=AS_WKT"));
}

using XY = std::pair<double, double>;

std::vector<XY> vertices(const std::string& wkt) {
    std::vector<double> numbers;
    const char* p = wkt.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    std::vector<XY> v;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) v.push_back({numbers[i], numbers[i + 1]});
    return v;
}

// The test sheet: Monteriggioni (F598), foglio 12, on the Siena origin, some
// 12 km north and 8 km west of the Torre del Mangia; 2 km square. Vertices
// are x east (the cadastral Y), y north (the cadastral X), as the sheet
// writes them. Every record's first line and every vertex by layer is kept,
// for the checks.
const char* const NAME = "F598_001200";
constexpr double E0 = -8000.0, N0 = 12000.0;

struct Sheet {
    std::vector<std::string> lines;
    std::map<std::string, std::vector<XY>> vertices;  // by output layer, in order
    std::map<std::string, long> record_line;          // by a record's code

    void put(const std::string& s) { lines.push_back(s); }
    void put(double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.3f", v);
        lines.push_back(b);
    }
    long line() const { return static_cast<long>(lines.size()); }
    void vertex(const std::string& layer, double dx, double dy) {
        put(E0 + dx);
        put(N0 + dy);
        vertices[layer].push_back({E0 + dx, N0 + dy});
    }
    // A closed ring of (dx, dy) corners.
    static std::vector<XY> ring(std::vector<XY> corners) {
        corners.push_back(corners.front());
        return corners;
    }
    void border(const std::string& layer, const std::string& code,
                const std::vector<std::vector<XY>>& rings) {
        put("BORDO");
        record_line[code] = line();
        put(code);
        put(2.5);   // text height
        put(27.0);  // text angle
        vertex("labels", rings[0][0].first + 10, rings[0][0].second + 10);
        vertex("labels", rings[0][0].first + 12, rings[0][0].second + 12);
        std::size_t total = 0;
        for (const auto& r : rings) total += r.size();
        put(std::to_string(rings.size() - 1));
        put(std::to_string(total));
        for (std::size_t i = 1; i < rings.size(); ++i) put(std::to_string(rings[i].size()));
        for (const auto& r : rings)
            for (const XY& v : r) vertex(layer, v.first, v.second);
    }
    std::string text() const {
        std::string t;
        for (const std::string& l : lines) t += l + "\r\n";
        return t;
    }
};

// The fiducial points' numbers and places (dx, dy from the sheet's corner).
const std::vector<std::pair<std::string, XY>> FIDUCIALS = {
    {"PF01/0012/F598", {35.2, 61.7}},     {"PF02/0012/F598", {1012.4, 18.9}},
    {"PF03/0012/F598", {1961.0, 88.3}},   {"PF04/0012/F598", {70.5, 1033.1}},
    {"PF05/0012/F598", {1905.8, 1012.6}}, {"PF06/0012/F598", {44.7, 1958.2}},
    {"PF07/0012/F598", {990.1, 1940.4}},  {"PF08/0012/F598", {1975.3, 1969.9}},
};

Sheet make_sheet() {
    Sheet s;
    s.put("MAPPA");
    s.put(NAME);
    s.put("2000");
    s.border("confine", NAME, {Sheet::ring({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}})});
    // Parcel 101 with an island (a courtyard of another owner).
    s.border("particelle", "101",
             {Sheet::ring({{100, 100}, {400, 100}, {400, 400}, {100, 400}}),
              Sheet::ring({{200, 200}, {250, 200}, {250, 250}, {200, 250}})});
    s.border("particelle", "102", {Sheet::ring({{400, 100}, {700, 100}, {700, 300}, {400, 300}})});
    s.border("fabbricati", "7+", {Sheet::ring({{450, 150}, {500, 150}, {500, 200}, {450, 200}})});
    s.border("strade", "STRADA", {Sheet::ring({{0, 400}, {2000, 400}, {2000, 420}, {0, 420}})});
    s.border("acque", "ACQUA", {Sheet::ring({{800, 600}, {900, 600}, {900, 900}, {800, 900}})});
    s.put("TESTO");
    s.record_line["text"] = s.line();
    s.put("Podere Sant\x92" "Antonio");  // Windows-1252, as the sheets are written
    s.put(3.0);
    s.put(12.5);
    s.vertex("testi", 300.25, 500.75);
    s.put("SIMBOLO");
    s.record_line["symbol"] = s.line();
    s.put("13");
    s.put(45.0);
    s.vertex("simboli", 600.5, 700.125);
    for (const auto& [number, at] : FIDUCIALS) {
        s.put("FIDUCIALE");
        s.record_line[number] = s.line();
        s.put(number);
        s.put("PF");
        s.vertex("fiduciali", at.first, at.second);
        s.put(E0 + at.first + 5);  // drawn beside it
        s.put(N0 + at.second + 5);
    }
    s.put("LINEA");
    s.record_line["line"] = s.line();
    s.put("5");
    s.put("3");
    s.vertex("linee", 100, 1000);
    s.vertex("linee", 600, 1100);
    s.vertex("linee", 1200, 1050.5);
    s.put("EOF");
    return s;
}

const char* const SUP =
    "F598_001200 15/03/2021\n"
    "N.FABBRIC 1\n"
    "N.PARTIC 2\n"
    "N.STRADE 1\n"
    "N.ACQUE 1\n"
    "101 87480\n"
    "102 60010\n"
    "PARTIC 147490\n";

// Points of the sheet (x east, y north) converted by griv convert's
// point-list path from cat-siena (X = y, Y = x) to rdn2008-utm32.
std::vector<XY> point_list_conversion(const TempDir& dir, const std::vector<XY>& in) {
    std::string rows = "code,X,Y\n";
    char line[128];
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::snprintf(line, sizeof line, "v%zu,%.17g,%.17g\n", i, in[i].second, in[i].first);
        rows += line;
    }
    spit(dir.work / "oracle_in.csv", rows);
    const Outcome r = griv(dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                 "oracle_in.csv", "-o", "oracle_out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<XY> out;
    for (const auto& m : table(dir.file("oracle_out.csv")))
        out.push_back({std::stod(m.at("rdn2008-utm32_e")), std::stod(m.at("rdn2008-utm32_n"))});
    return out;
}

const char* const LAYERS[] = {"particelle", "fabbricati", "strade", "acque",   "confine",
                              "linee",      "testi",      "simboli", "fiduciali"};

// The sheet and its .SUP to a GeoPackage in RDN2008 / UTM 32: every layer
// with its features, attributes, areas and holes; every vertex as griv
// convert's point list gives it.
TEST(Cxf, SheetToGeoPackageWithEveryLayer) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    const Sheet s = make_sheet();
    spit(dir.work / "F598_001200.CXF", s.text());
    spit(dir.work / "F598_001200.SUP", SUP);
    const Outcome r = griv(dir, {"convert", "F598_001200.CXF", "-o", "sheet.gpkg", "--from",
                                 "cat-siena", "--to", "rdn2008-utm32"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "griv: 17 features converted, 0 rejected\n");

    // ogrinfo: every layer, its geometry type, its count, its CRS.
    const std::string info = sh(dir, "ogrinfo -so -al sheet.gpkg");
    const std::map<std::string, std::pair<const char*, int>> expected = {
        {"particelle", {"Polygon", 2}}, {"fabbricati", {"Polygon", 1}}, {"strade", {"Polygon", 1}},
        {"acque", {"Polygon", 1}},      {"confine", {"Polygon", 1}},    {"linee", {"Line String", 1}},
        {"testi", {"Point", 1}},        {"simboli", {"Point", 1}},      {"fiduciali", {"Point", 8}}};
    for (const auto& [layer, what] : expected) {
        SCOPED_TRACE(layer);
        const std::size_t at = info.find("Layer name: " + layer + "\n");
        ASSERT_NE(at, std::string::npos) << info;
        const std::size_t next = info.find("Layer name: ", at + 1);
        const std::string part = info.substr(at, next == std::string::npos ? next : next - at);
        EXPECT_TRUE(has(part, std::string("Geometry: ") + what.first + "\n")) << part;
        EXPECT_TRUE(has(part, "Feature Count: " + std::to_string(what.second) + "\n")) << part;
        EXPECT_TRUE(has(part, "ID[\"EPSG\",6707]")) << part;
        for (const char* f : {"comune: String", "sezione: String", "foglio: String",
                              "allegato: String", "sviluppo: String"})
            EXPECT_TRUE(has(part, f)) << part;
    }
    EXPECT_TRUE(has(info, "area_sup: Real")) << info;
    EXPECT_TRUE(has(info, "area_disegno: Real")) << info;

    // Attributes, areas and holes.
    std::map<std::string, Table> got;
    for (const char* layer : LAYERS) {
        got[layer] = dump(dir, "sheet.gpkg", layer);
        for (const auto& m : got[layer]) {
            EXPECT_EQ(m.at("comune"), "F598") << layer;
            EXPECT_EQ(m.at("sezione"), "_") << layer;
            EXPECT_EQ(m.at("foglio"), "0012") << layer;
            EXPECT_EQ(m.at("allegato"), "0") << layer;
            EXPECT_EQ(m.at("sviluppo"), "0") << layer;
        }
    }
    const Table& parcels = got["particelle"];
    ASSERT_EQ(parcels.size(), 2u);
    EXPECT_EQ(parcels[0].at("particella"), "101");
    EXPECT_EQ(std::stod(parcels[0].at("area_sup")), 87480);
    EXPECT_EQ(std::stod(parcels[0].at("area_disegno")), 300.0 * 300 - 50 * 50);
    EXPECT_EQ(parcels[1].at("particella"), "102");
    EXPECT_EQ(std::stod(parcels[1].at("area_sup")), 60010);
    EXPECT_EQ(std::stod(parcels[1].at("area_disegno")), 300.0 * 200);
    // The island is a hole: two rings, the outer one first.
    EXPECT_EQ(parcels[0].at("WKT").rfind("POLYGON ((", 0), 0u) << parcels[0].at("WKT");
    EXPECT_TRUE(has(parcels[0].at("WKT"), "),(")) << parcels[0].at("WKT");
    EXPECT_FALSE(has(parcels[1].at("WKT"), "),(")) << parcels[1].at("WKT");
    EXPECT_EQ(got["fabbricati"].at(0).at("codice"), "7+");
    EXPECT_EQ(std::stod(got["fabbricati"].at(0).at("area_disegno")), 2500);
    EXPECT_EQ(std::stod(got["strade"].at(0).at("area_disegno")), 40000);
    EXPECT_EQ(std::stod(got["acque"].at(0).at("area_disegno")), 30000);
    EXPECT_EQ(got["confine"].at(0).at("codice"), NAME);
    EXPECT_EQ(got["linee"].at(0).at("tipo"), "5");
    EXPECT_EQ(got["testi"].at(0).at("testo"), "Podere Sant\xE2\x80\x99" "Antonio");  // UTF-8
    EXPECT_EQ(std::stod(got["testi"].at(0).at("altezza")), 3.0);
    EXPECT_EQ(std::stod(got["testi"].at(0).at("angolo")), 12.5);
    EXPECT_EQ(got["simboli"].at(0).at("codice"), "13");
    EXPECT_EQ(std::stod(got["simboli"].at(0).at("angolo")), 45.0);
    ASSERT_EQ(got["fiduciali"].size(), FIDUCIALS.size());
    for (std::size_t i = 0; i < FIDUCIALS.size(); ++i) {
        EXPECT_EQ(got["fiduciali"][i].at("numero"), FIDUCIALS[i].first);
        EXPECT_EQ(got["fiduciali"][i].at("simbolo"), "PF");
    }

    // Every vertex, layer by layer in the sheet's order, as the point list.
    std::vector<XY> src, out;
    for (const char* layer : LAYERS) {
        const auto& v = s.vertices.at(layer);
        src.insert(src.end(), v.begin(), v.end());
        std::size_t n = 0;
        for (const auto& m : got[layer])
            for (const XY& p : vertices(m.at("WKT"))) {
                out.push_back(p);
                ++n;
            }
        EXPECT_EQ(n, v.size()) << layer;
    }
    const std::vector<XY> want = point_list_conversion(dir, src);
    ASSERT_EQ(out.size(), want.size());
    double worst = 0, worst_lib = 0;
    const griv::SystemId siena = *griv::find_system("cat-siena"),
                         utm = *griv::find_system("rdn2008-utm32");
    for (std::size_t i = 0; i < out.size(); ++i) {
        worst = std::max({worst, std::abs(out[i].first - want[i].first),
                          std::abs(out[i].second - want[i].second)});
        // And the library's unrounded value, within the WKT's 15 digits.
        const griv::Coordinates c = griv::convert(siena, {src[i].second, src[i].first, NAN}, utm);
        worst_lib = std::max({worst_lib, std::abs(out[i].first - c.c1), std::abs(out[i].second - c.c2)});
        // The point list's 4 decimals, the WKT's 15 digits.
        EXPECT_NEAR(out[i].first, want[i].first, 0.5e-4 + 1e-8) << i;
        EXPECT_NEAR(out[i].second, want[i].second, 0.5e-4 + 1e-8) << i;
    }
    EXPECT_LE(worst_lib, 1e-8);
    std::printf("[ measured ] %zu vertices of the sheet: largest difference from griv convert's "
                "point list %.3g m, from the library's unrounded value %.3g m\n",
                out.size(), worst, worst_lib);
    // A realistic place: Monteriggioni lies near 680 km E, 4.81e6 m N of UTM 32.
    EXPECT_NEAR(want[0].first, 681000, 5000);
    EXPECT_NEAR(want[0].second, 4813000, 5000);
}

// A .SUP that disagrees with its sheet: warnings naming the counts, the sheet
// written; without a .SUP no official area.
TEST(Cxf, SupThatDisagreesIsWarnedAbout) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    spit(dir.work / "F598_001200.CXF", make_sheet().text());
    spit(dir.work / "F598_001200.sup",
         "F598_001200 15/03/2021\nN.FABBRIC 2\nN.PARTIC 3\nN.STRADE 1\nN.ACQUE 1\n"
         "101 87480\n103 500\nPARTIC 90000\n");
    Outcome r = griv(dir, {"convert", "F598_001200.CXF", "-o", "sheet.gpkg", "--from",
                           "cat-siena", "--to", "rdn2008-utm32"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* w : {"griv: F598_001200.sup: warning: N.PARTIC 3, and the sheet has 2 parcels\n",
                          "griv: F598_001200.sup: warning: N.FABBRIC 2, and the sheet has 1 buildings\n",
                          "griv: F598_001200.sup: warning: N.PARTIC 3, and 2 parcels listed\n",
                          "warning: the parcels' areas add up to 87980 m2, and PARTIC is 90000\n",
                          "warning: 1 parcel(s) listed are not in the sheet (the first 103)\n",
                          "warning: 1 parcel(s) of the sheet are not listed (the first 102): no "
                          "official area\n"})
        EXPECT_TRUE(has(r.err, w)) << w << "\n" << r.err;
    const Table parcels = dump(dir, "sheet.gpkg", "particelle");
    ASSERT_EQ(parcels.size(), 2u);
    EXPECT_EQ(std::stod(parcels[0].at("area_sup")), 87480);
    EXPECT_EQ(parcels[1].at("area_sup"), "");
}

// Malformed sheets: each an error naming its line, status 2, nothing written.
TEST(Cxf, MalformedSheetsFailWithTheirLine) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    const Sheet good = make_sheet();
    // Parcel 101's BORDO: code b+1, height b+2, angle b+3, label b+4..5,
    // interior point b+6..7, islands b+8, vertices b+9, the island's count
    // b+10, the outer ring's 5 vertices b+11..20, the island's b+21..30.
    const long b = good.record_line.at("101");
    const long text = good.record_line.at("text");
    const auto at = [](long line) { return static_cast<std::size_t>(line - 1); };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        long line;
        const char* reason;
    };
    const Case cases[] = {
        {"a short BORDO: its values stop after the angle",
         [&](std::vector<std::string>& l) {
             l.erase(l.begin() + static_cast<long>(at(b + 4)), l.begin() + static_cast<long>(at(b + 31)));
         },
         b + 4, "expected the label position x (BORDO of line"},
        {"a wrong vertex count: 11 said, 10 given",
         [&](std::vector<std::string>& l) { l[at(b + 9)] = "11"; }, b + 31,
         "expected vertex 5 of island 1 x (BORDO of line"},
        {"an unknown record", [&](std::vector<std::string>& l) { l[at(text)] = "CERCHIO"; }, text,
         "unknown record \"CERCHIO\""},
        {"text after EOF",
         [&](std::vector<std::string>& l) {
             l.push_back("TESTO");
             l.push_back("dopo");
         },
         good.line() + 1, "text after EOF: \"TESTO\""},
        {"no EOF", [&](std::vector<std::string>& l) { l.pop_back(); }, good.line() - 1,
         "the sheet does not end with EOF"},
        {"a vertex count larger than the file",
         [&](std::vector<std::string>& l) { l[at(b + 9)] = "90000"; }, b + 9,
         "89995 vertices (BORDO of line"},
        {"a number that is no number",
         [&](std::vector<std::string>& l) { l[at(b + 2)] = "2,5"; }, b + 2,
         "expected the text height (BORDO of line"},
        {"a name of 10 characters",
         [&](std::vector<std::string>& l) { l[1] = "F598_00120"; }, 2,
         "the sheet's name \"F598_00120\" is not of 11 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Sheet s = good;
        c.edit(s.lines);
        spit(dir.work / "F598_001200.CXF", s.text());
        spit(dir.work / "F598_001200.SUP", SUP);
        const Outcome r = griv(dir, {"convert", "F598_001200.CXF", "-o", "sheet.gpkg", "--from",
                                     "cat-siena", "--to", "rdn2008-utm32"});
        EXPECT_EQ(r.status, 2) << r.err;
        const std::string place = "F598_001200.CXF:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(r.err.rfind(place, 0), 0u) << r.err;
        EXPECT_TRUE(has(r.err, c.reason)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir.work / "sheet.gpkg"));
#ifdef GRIV_HAVE_FIT
        // griv fit reads the sheet by the same reader, and says the same.
        spit(dir.work / "m.csv", "code,e,n\nPF01/0012/F598,681000,4813000\n");
        const Outcome f = griv(dir, {"fit", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                     "F598_001200.CXF", "m.csv"});
        EXPECT_EQ(f.status, 2) << f.err;
        EXPECT_EQ(f.err.rfind(place, 0), 0u) << f.err;
#endif
    }
    // A malformed .SUP is an error of its own line.
    TempDir dir;
    spit(dir.work / "F598_001200.CXF", good.text());
    spit(dir.work / "F598_001200.SUP", "F598_001200 15/03/2021\nN.FABBRIC 1\nN.PARTIC due\n");
    const Outcome r = griv(dir, {"convert", "F598_001200.CXF", "-o", "sheet.gpkg", "--from",
                                 "cat-siena", "--to", "rdn2008-utm32"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "F598_001200.SUP:3: expected N.PARTIC and a count, found \"N.PARTIC due\"\n");
    EXPECT_FALSE(fs::exists(dir.work / "sheet.gpkg"));
}

}  // namespace
}  // namespace griv_e2e

namespace griv_e2e {
namespace {

// The fit of the sheet on its fiducial points measured by GNSS in RDN2008 /
// UTM 32: a known similarity (6 ppm, 5", a metre of shift) and a few
// millimetres of noise recovered within their standard deviations, the
// parameters those of numpy's least squares on the same points, and every
// fiducial's residual in the report.
TEST(Cxf, FiducialFitRecoversASimilarity) {
#ifndef GRIV_HAVE_FIT
    GTEST_SKIP() << "griv built without fits (GRIV_FIT=OFF)";
#endif
    TempDir dir;
    spit(dir.work / "F598_001200.CXF", make_sheet().text());
    const griv::SystemId siena = *griv::find_system("cat-siena"),
                         utm = *griv::find_system("rdn2008-utm32");
    std::vector<XY> raw;
    double ce = 0, cn = 0;
    for (const auto& f : FIDUCIALS) {
        const griv::Coordinates c =
            griv::convert(siena, {N0 + f.second.second, E0 + f.second.first, NAN}, utm);
        raw.push_back({c.c1, c.c2});
        ce += c.c1 / static_cast<double>(FIDUCIALS.size());
        cn += c.c2 / static_cast<double>(FIDUCIALS.size());
    }
    const double m = 6e-6, theta = 5.0 / 206264.80624709636, te = 1.234, tn = -0.876;
    const double noise[][2] = {{0.004, -0.003}, {-0.006, 0.002}, {0.001, 0.007},  {-0.002, -0.005},
                               {0.005, 0.001},  {-0.003, 0.004}, {0.002, -0.006}, {-0.001, 0.000}};
    std::string measured = "code;E;N\n", oracle_in;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double ue = raw[i].first - ce, un = raw[i].second - cn;
        const double e = ce + te + (1 + m) * (std::cos(theta) * ue - std::sin(theta) * un) + noise[i][0];
        const double n = cn + tn + (1 + m) * (std::sin(theta) * ue + std::cos(theta) * un) + noise[i][1];
        char line[200];
        std::snprintf(line, sizeof line, "%s;%.4f;%.4f\n", FIDUCIALS[i].first.c_str(), e, n);
        measured += line;
        std::snprintf(line, sizeof line, "%.17g %.17g %.4f %.4f\n", raw[i].first, raw[i].second, e, n);
        oracle_in += line;
    }
    spit(dir.work / "fiduciali.csv", measured);
    spit(dir.work / "oracle.txt", oracle_in);
    const Outcome r = griv(dir, {"fit", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                 "F598_001200.CXF", "fiduciali.csv", "--model", "similarity",
                                 "-o", "fit.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(has(r.out, "model similarity, vertical none, 8 points")) << r.out;
    // Every fiducial's residual, on its own line.
    for (const auto& f : FIDUCIALS) {
        const std::size_t at = r.out.find("\n" + f.first + " ");
        EXPECT_NE(at, std::string::npos) << f.first << "\n" << r.out;
    }
    // numpy's least squares of the same similarity on the same points; the
    // parameters griv wrote; the truth.
    spit(dir.work / "oracle.py",
         "import json, math, numpy as np\n"
         "d = np.loadtxt('oracle.txt')\n"
         "c = d[:, 0:2].mean(axis=0)\n"
         "u = d[:, 0:2] - c\n"
         "A = np.zeros((2 * len(d), 4)); b = np.zeros(2 * len(d))\n"
         "A[0::2] = np.column_stack([np.ones(len(d)), np.zeros(len(d)), u[:, 0], -u[:, 1]])\n"
         "A[1::2] = np.column_stack([np.zeros(len(d)), np.ones(len(d)), u[:, 1], u[:, 0]])\n"
         "b[0::2] = d[:, 2] - d[:, 0]; b[1::2] = d[:, 3] - d[:, 1]\n"
         "x = np.linalg.lstsq(A, b, rcond=None)[0]\n"
         "rot = math.degrees(math.atan2(x[3], 1 + x[2])) * 3600\n"
         "scale = (math.hypot(1 + x[2], x[3]) - 1) * 1e6\n"
         "p = json.load(open('fit.json'))['parameters']\n"
         "print(x[0], x[1], rot, scale)\n"
         "for k in ('tE', 'tN', 'rotation', 'scale'): print(p[k]['value'], p[k]['sd'])\n");
    int status = -1;
    const auto rows = griv_test::number_rows(sh(dir, "/usr/bin/python3 oracle.py", &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(rows.size(), 5u);
    const double truth[] = {te, tn, 5.0, 6.0};
    const double agree[] = {1e-7, 1e-7, 1e-6, 1e-6};  // m, m, arcsec, ppm
    const char* names[] = {"tE", "tN", "rotation", "scale"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(names[k]);
        const double value = rows[static_cast<std::size_t>(k) + 1][0],
                     sd = rows[static_cast<std::size_t>(k) + 1][1];
        EXPECT_NEAR(value, rows[0][static_cast<std::size_t>(k)], agree[k]);
        EXPECT_NEAR(value, truth[k], 3 * sd);
        std::printf("[ measured ] %s %.4f (sd %.4f), the truth %.4f, numpy %.4f\n", names[k],
                    value, sd, truth[k], rows[0][static_cast<std::size_t>(k)]);
    }
    EXPECT_LT(rows[3][1], 1.0);  // rotation sd, arcsec
    EXPECT_LT(rows[4][1], 3.0);  // scale sd, ppm

#ifdef GRIV_HAVE_GDAL
    if (!have_tools({"ogr2ogr", "ogrinfo"})) return;
    // griv convert --fit writes the sheet fitted: every vertex of every layer
    // is the plain conversion's moved by the similarity fit.json states
    // (its centroid and parameters, applied here), and as the point list
    // with --fit gives it.
    const std::vector<std::string> run = {"convert", "F598_001200.CXF", "--from", "cat-siena",
                                          "--to", "rdn2008-utm32", "-o"};
    std::vector<std::string> plain = run, fitted = run;
    plain.push_back("plain.gpkg");
    fitted.push_back("fitted.gpkg");
    fitted.insert(fitted.end(), {"--fit", "fit.json"});
    ASSERT_EQ(griv(dir, plain).status, 0);
    const Outcome f = griv(dir, fitted);
    ASSERT_EQ(f.status, 0) << f.err;
    spit(dir.work / "params.py",
         "import json\n"
         "d = json.load(open('fit.json'))\n"
         "p = d['parameters']\n"
         "print(repr(d['centroid']['e']), repr(d['centroid']['n']))\n"
         "print(*(repr(p[k]['value']) for k in ('tE', 'tN', 'rotation', 'scale')))\n");
    const auto fp = griv_test::number_rows(sh(dir, "/usr/bin/python3 params.py"));
    ASSERT_EQ(fp.size(), 2u);
    const double rot = fp[1][2] / 206264.80624709636, k = 1 + fp[1][3] * 1e-6;
    std::vector<XY> moved, before;
    for (const char* layer : LAYERS) {
        const Table a = dump(dir, "plain.gpkg", layer), b = dump(dir, "fitted.gpkg", layer);
        ASSERT_EQ(a.size(), b.size()) << layer;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto va = vertices(a[i].at("WKT")), vb = vertices(b[i].at("WKT"));
            ASSERT_EQ(va.size(), vb.size()) << layer;
            before.insert(before.end(), va.begin(), va.end());
            moved.insert(moved.end(), vb.begin(), vb.end());
            for (const auto& [key, value] : a[i]) {
                if (key != "WKT") {
                    EXPECT_EQ(b[i].at(key), value) << layer << " " << key;
                }
            }
        }
    }
    // The point list with the same fit, from the sheet's own numbers.
    std::string rows_in = "code,X,Y\n";
    const Sheet s = make_sheet();
    for (const char* layer : LAYERS)
        for (const XY& v : s.vertices.at(layer)) {
            char line[128];
            std::snprintf(line, sizeof line, "v,%.3f,%.3f\n", v.second, v.first);
            rows_in += line;
        }
    spit(dir.work / "all.csv", rows_in);
    const Outcome pl = griv(dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                  "--fit", "fit.json", "all.csv", "-o", "all_fitted.csv"});
    ASSERT_EQ(pl.status, 0) << pl.err;
    const Table listed = table(dir.file("all_fitted.csv"));
    ASSERT_EQ(listed.size(), moved.size());
    double worst = 0, worst_list = 0, shift = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const double ue = before[i].first - fp[0][0], un = before[i].second - fp[0][1];
        const double e = fp[0][0] + fp[1][0] + k * (std::cos(rot) * ue - std::sin(rot) * un);
        const double n = fp[0][1] + fp[1][1] + k * (std::sin(rot) * ue + std::cos(rot) * un);
        worst = std::max({worst, std::abs(moved[i].first - e), std::abs(moved[i].second - n)});
        worst_list = std::max({worst_list,
                               std::abs(moved[i].first - std::stod(listed[i].at("rdn2008-utm32_e"))),
                               std::abs(moved[i].second - std::stod(listed[i].at("rdn2008-utm32_n")))});
        shift = std::max(shift, std::hypot(moved[i].first - before[i].first,
                                           moved[i].second - before[i].second));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_LE(worst_list, 0.5e-4 + 1e-8);
    EXPECT_GT(shift, 1.0);  // the fit moved the sheet by its metre and more
    std::printf("[ measured ] %zu vertices fitted: largest difference from fit.json's similarity "
                "%.3g m, from the point list with --fit %.3g m; largest move %.3f m\n",
                moved.size(), worst, worst_list, shift);
#endif
}

// A sheet in an origin of a systems file: cat-siena defined again under a
// new key gives every layer the same bytes as the built-in origin.
TEST(Cxf, SheetInAUserDefinedOriginEqualsTheBuiltIn) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    spit(dir.work / "F598_001200.CXF", make_sheet().text());
    spit(dir.work / "F598_001200.SUP", SUP);
    spit(dir.work / "origins.json",
         "{\"systems\": [{\"key\": \"siena-again\", \"projection\": \"cassini-soldner\","
         " \"datum\": \"bessel-genova\", \"latitude\": \"43 19 03.126\","
         " \"longitude\": \"2 24 39.027\", \"meridian\": \"genova\"}]}\n");
    ASSERT_EQ(griv(dir, {"convert", "F598_001200.CXF", "-o", "builtin.gpkg", "--from", "cat-siena",
                         "--to", "rdn2008-utm32"})
                  .status,
              0);
    const Outcome r = griv(dir, {"convert", "--systems", "origins.json", "F598_001200.CXF", "-o",
                                 "user.gpkg", "--from", "siena-again", "--to", "rdn2008-utm32"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* layer : LAYERS) {
        SCOPED_TRACE(layer);
        const auto dump = [&](const std::string& file) {
            return sh(dir, "ogr2ogr -f CSV /vsistdout/ " + file + " " + layer +
                               " -lco GEOMETRY=AS_WKT");
        };
        const std::string builtin = dump("builtin.gpkg");
        EXPECT_NE(builtin, "");
        EXPECT_EQ(dump("user.gpkg"), builtin);
    }
}

}  // namespace
}  // namespace griv_e2e

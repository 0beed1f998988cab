// A GIS run takes the point lists' corrections (--grid with --grid-datums and
// --grid-fallback, --fit) and --keep: a GeoPackage of points and a polygon
// run as the real program, every vertex against the point-list run of the
// same points (to the CSV's printed digits), the attributes kept or dropped
// as asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "e2e/harness.hpp"
#include "gridshift/grids.hpp"

namespace {

using griv_e2e::csv_records;
using griv_e2e::griv;
using griv_e2e::Outcome;
using griv_e2e::TempDir;
using testing::HasSubstr;
using testing::Not;

// The x, y of every vertex of a GeoJSON file, in the order written.
std::vector<std::pair<double, double>> vertices(const std::string& geojson) {
    std::vector<std::pair<double, double>> v;
    const std::regex pair(R"(\[\s*([-0-9.eE]+),\s*([-0-9.eE]+)\s*[,\]])");
    for (auto m = std::sregex_iterator(geojson.begin(), geojson.end(), pair);
         m != std::sregex_iterator(); ++m)
        v.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
    return v;
}

struct Vertex {
    double x, y;  // GIS order: east, north
};

// A GeoPackage (made by ogr2ogr from GeoJSON) with a point per vertex of
// `pts` but the last three, which make a triangle; attributes code and n
// ("0<i>", text with its leading zero).
bool make_gpkg(const TempDir& dir, const std::vector<Vertex>& pts, const char* epsg) {
    std::ostringstream s;
    s.precision(15);
    s << "{\"type\":\"FeatureCollection\",\"features\":[";
    const std::size_t n = pts.size() - 3;
    for (std::size_t i = 0; i < n; ++i)
        s << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"code\":\"P" << i + 1
          << "\",\"n\":\"0" << i + 1 << "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":["
          << pts[i].x << "," << pts[i].y << "]}}";
    s << ",{\"type\":\"Feature\",\"properties\":{\"code\":\"T\",\"n\":\"00\"},\"geometry\":{"
         "\"type\":\"Polygon\",\"coordinates\":[[";
    for (std::size_t i = n; i <= pts.size(); ++i) {
        const Vertex& p = pts[i == pts.size() ? n : i];
        s << (i > n ? "," : "") << "[" << p.x << "," << p.y << "]";
    }
    s << "]]}}]}";
    griv_test::spit(dir.work / "src.geojson", s.str());
    int status = 0;
    griv_test::command_output("cd '" + dir.work.string() +
                                  "' && ogr2ogr -f GPKG pts.gpkg src.geojson -nln pts -a_srs " +
                                  epsg + " 2>&1",
                              &status);
    return status == 0;
}

// The point list of the same vertices, in the source's own order.
std::string point_list(const std::vector<Vertex>& pts, bool geographic) {
    std::ostringstream s;
    s.precision(15);
    for (std::size_t i = 0; i < pts.size(); ++i)
        s << "V" << i + 1 << "," << (geographic ? pts[i].y : pts[i].x) << ","
          << (geographic ? pts[i].x : pts[i].y) << "\n";
    return s.str();
}

// Each vertex of the GIS output (points, then the triangle and its closing
// vertex) against the rows of the point list; `half` the CSV's last digit's
// half, `geographic` the rows' order (lat, lon).
void expect_same_vertices(const std::string& geojson, const std::string& rows_csv, bool geographic,
                          double half, std::size_t outside = std::size_t(-1)) {
    const auto v = vertices(geojson);
    const auto rows = csv_records(rows_csv);
    std::size_t n = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (i - 1 != outside) ++n;
    ASSERT_EQ(v.size(), n + 1) << geojson;  // the triangle closes on its first vertex
    std::size_t k = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i - 1 == outside) continue;
        const double c1 = std::stod(rows[i][1]), c2 = std::stod(rows[i][2]);
        const double x = geographic ? c2 : c1, y = geographic ? c1 : c2;
        EXPECT_NEAR(v[k].first, x, half) << rows[i][0];
        EXPECT_NEAR(v[k].second, y, half) << rows[i][0];
        ++k;
    }
}

struct GisCorrections : testing::Test {
    void SetUp() override {
        int status = 0;
        griv_test::command_output("ogr2ogr --version >/dev/null 2>&1", &status);
        if (status != 0) GTEST_SKIP() << "no GDAL tools";
        for (const char* name : {"synth.gsb", "ed.gsb"}) {
            const auto p = grids::grid_file(name);
            if (p.empty()) GTEST_SKIP() << "no grids: gdal-bin is missing";
            std::filesystem::copy_file(p, dir.work / name);
        }
    }
    TempDir dir;
};

TEST_F(GisCorrections, GridVerticesAreThePointListsOnesAndFallBackAsThey) {
    // Roma 1940 (EPSG:4806) points and a triangle, the last point outside
    // the grid.
    const std::vector<Vertex> pts = {{12.0, 42.0},       {12.1, 41.7}, {11.8765, 41.9876},
                                     {12.0, 45.0},       {12.777, 42.4321}, {11.987, 41.123},
                                     {12.31415, 42.2718}};
    ASSERT_TRUE(make_gpkg(dir, pts, "EPSG:4806"));
    griv_e2e::spit(dir.work / "pts.csv", point_list(pts, true));
    const Outcome list = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--grid",
                                    "synth.gsb", "--grid-fallback", "pts.csv"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.err, HasSubstr("pts.csv:4: outside the grid synth.gsb"));
    const Outcome gis = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--grid",
                                   "synth.gsb", "--grid-fallback", "pts.gpkg", "-o", "out.geojson"});
    ASSERT_EQ(gis.status, 0) << gis.err;
    EXPECT_THAT(gis.err, HasSubstr("pts.gpkg:4: outside the grid synth.gsb: converted with the "
                                   "seven-parameter shift (--grid-fallback)\n"));
    EXPECT_THAT(gis.err, HasSubstr("5 features converted, 0 rejected"));
    const std::string out = griv_test::slurp(dir.work / "out.geojson");
    expect_same_vertices(out, list.out, true, 0.5e-9 + 1e-12);
    // Without the fallback the point outside is rejected, the rest the same.
    const Outcome strict = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--grid",
                                      "synth.gsb", "pts.gpkg", "-o", "strict.geojson"});
    EXPECT_EQ(strict.status, 1) << strict.err;
    EXPECT_THAT(strict.err, HasSubstr("pts.gpkg:4: outside the grid synth.gsb\n"));
    expect_same_vertices(griv_test::slurp(dir.work / "strict.geojson"), list.out, true,
                         0.5e-9 + 1e-12, 3);
    // A grid named by --grid-datums; a grid no conversion goes through.
    const Outcome datums = griv(dir, {"convert", "--from", "roma40", "--to", "etrs89", "--grid",
                                      "ed.gsb", "--grid-datums", "roma40,etrs89",
                                      "--grid-fallback", "pts.gpkg", "-o", "ed.geojson"});
    EXPECT_EQ(datums.status, 0) << datums.err;
    const Outcome datums_list = griv(dir, {"convert", "--from", "roma40", "--to", "etrs89",
                                           "--grid", "ed.gsb", "--grid-datums", "roma40,etrs89",
                                           "--grid-fallback", "pts.csv"});
    ASSERT_EQ(datums_list.status, 0) << datums_list.err;
    expect_same_vertices(griv_test::slurp(dir.work / "ed.geojson"), datums_list.out, true,
                         0.5e-9 + 1e-12);
    const Outcome unused = griv(dir, {"convert", "--from", "roma40", "--to", "gb-west", "--grid",
                                      "ed.gsb", "pts.gpkg", "-o", "none.geojson"});
    EXPECT_EQ(unused.status, 2);
    EXPECT_THAT(unused.err, HasSubstr("no conversion from roma40 to --to goes through it"));
    EXPECT_FALSE(std::filesystem::exists(dir.work / "none.geojson"));
}

TEST_F(GisCorrections, FitVerticesAreThePointListsOnes) {
#ifndef GRIV_TEST_HAVE_FIT
    GTEST_SKIP() << "built without fits";
#else
    // Control points in Gauss-Boaga, and their RDN2008 / UTM 32 positions
    // as surveyed: the conversion moved by 12 cm, 5 cm and 2 ppm, with cm
    // noise.
    griv_e2e::spit(dir.work / "gb.csv",
                   "PF1,1750000,4650000\nPF2,1751000,4650000\nPF3,1750000,4651200\n"
                   "PF4,1752300,4652100\nPF5,1749100,4648800\n");
    const Outcome utm = griv(dir, {"convert", "--from", "gb-west", "--to", "rdn2008-utm32", "gb.csv"});
    ASSERT_EQ(utm.status, 0) << utm.err;
    const auto rows = csv_records(utm.out);
    ASSERT_EQ(rows.size(), 6u);
    const double noise[] = {0.01, -0.02, 0.015, -0.005, 0.0};
    std::ostringstream surveyed;
    surveyed.precision(12);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double e = std::stod(rows[i][1]), n = std::stod(rows[i][2]);
        surveyed << rows[i][0] << "," << e + 0.12 + 2e-6 * (e - 680000) + noise[i - 1] << ","
                 << n - 0.05 + 2e-6 * (n - 4650000) - noise[5 - i] << "\n";
    }
    griv_e2e::spit(dir.work / "utm.csv", surveyed.str());
    const Outcome fit = griv(dir, {"fit", "--from", "gb-west", "--to", "rdn2008-utm32", "gb.csv",
                                   "utm.csv", "-o", "fit.json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const std::vector<Vertex> pts = {{1750500, 4650500}, {1751234.5, 4649876.25},
                                     {1748000, 4652000}, {1750100, 4650100},
                                     {1751900, 4651100}, {1749400, 4649300}};
    ASSERT_TRUE(make_gpkg(dir, pts, "EPSG:3003"));
    griv_e2e::spit(dir.work / "pts.csv", point_list(pts, false));
    for (const char* to : {"rdn2008-utm32", "rdn2008-utm33"}) {
        SCOPED_TRACE(to);
        // The fit's target, and a system of its frame it corrects alike.
        const std::string targets = std::string("rdn2008-utm32,") + to;
        const Outcome list = griv(dir, {"convert", "--from", "gb-west", "--to", to, "--fit",
                                        "fit.json", "pts.csv"});
        const Outcome plain =
            griv(dir, {"convert", "--from", "gb-west", "--to", to, "pts.csv"});
        const Outcome gis = griv(dir, {"convert", "--from", "gb-west", "--to", targets, "--fit",
                                       "fit.json", "pts.gpkg", "-o", "out.gpkg"});
        if (std::string(to) == "rdn2008-utm32") {
            ASSERT_EQ(list.status, 0) << list.err;
            ASSERT_EQ(gis.status, 0) << gis.err;
            const Outcome one = griv(dir, {"convert", "--from", "gb-west", "--to", to, "--fit",
                                           "fit.json", "pts.gpkg", "-o", "out.geojson"});
            ASSERT_EQ(one.status, 0) << one.err;
            const std::string out = griv_test::slurp(dir.work / "out.geojson");
            expect_same_vertices(out, list.out, false, 0.5e-4 + 1e-9);
            // The fit moves the points: the plain conversion is centimetres away.
            const auto v = vertices(out);
            EXPECT_GT(std::fabs(v[0].first - std::stod(csv_records(plain.out)[1][1])), 0.05);
        } else {
            // A system of the fit's frame, written beside its target.
            ASSERT_EQ(gis.status, 0) << gis.err;
            ASSERT_EQ(list.status, 2) << list.err;  // a list needs the fit's target among --to
            const Outcome both = griv(dir, {"convert", "--from", "gb-west", "--to", targets,
                                            "--fit", "fit.json", "pts.csv"});
            ASSERT_EQ(both.status, 0) << both.err;
            const auto b = csv_records(both.out);
            std::ostringstream utm33;
            for (const auto& r : b) utm33 << r[0] << "," << r[6] << "," << r[7] << "\n";
            int status = 0;
            const std::string layer = griv_test::command_output(
                "cd '" + dir.work.string() +
                    "' && ogr2ogr -f GeoJSON -lco COORDINATE_PRECISION=6 /vsistdout/ out.gpkg "
                    "pts_rdn2008-utm33",
                &status);
            ASSERT_EQ(status, 0) << layer;
            expect_same_vertices(layer, utm33.str(), false, 0.5e-4 + 1e-6);
        }
    }
    // A fit of another source system stops the run, nothing written.
    const Outcome wrong = griv(dir, {"convert", "--from", "gb-east", "--to", "rdn2008-utm32",
                                     "--fit", "fit.json", "pts.gpkg", "-o", "wrong.gpkg"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_THAT(wrong.err, HasSubstr("corrects conversions from gb-west, not from gb-east"));
    EXPECT_FALSE(std::filesystem::exists(dir.work / "wrong.gpkg"));
#endif
}

TEST_F(GisCorrections, KeepActsOnTheLayersAttributes) {
    const std::vector<Vertex> pts = {{12.0, 42.0}, {12.1, 41.7}, {12.2, 41.8}, {12.0, 41.9}};
    ASSERT_TRUE(make_gpkg(dir, pts, "EPSG:4806"));
    const struct {
        const char* keep;
        const char* has;
        const char* lacks;
    } cases[] = {{"all", "\"code\": \"P1\", \"n\": \"01\"", nullptr},
                 {"none", "\"properties\": { }", "\"code\""},
                 {"N", "\"properties\": { \"n\": \"01\" }", "\"code\""},
                 {"2,code", "\"properties\": { \"n\": \"01\", \"code\": \"P1\" }", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        std::filesystem::remove(dir.work / "k.geojson");
        const Outcome r = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--keep",
                                     c.keep, "pts.gpkg", "-o", "k.geojson"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = griv_test::slurp(dir.work / "k.geojson");
        EXPECT_THAT(out, HasSubstr(c.has));
        if (c.lacks) {
            EXPECT_THAT(out, Not(HasSubstr(c.lacks)));
        }
    }
    const Outcome bad = griv(dir, {"convert", "--from", "roma40", "--to", "rdn2008", "--keep",
                                   "code,height", "pts.gpkg", "-o", "bad.geojson"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.err, HasSubstr("layer pts of pts.gpkg: --keep: no field named \"height\""));
    EXPECT_FALSE(std::filesystem::exists(dir.work / "bad.geojson"));
}

}  // namespace

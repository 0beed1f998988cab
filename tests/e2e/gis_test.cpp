// griv convert on GIS files: sources made at test time by GDAL's own ogr2ogr
// from WKT tables, results read back by ogrinfo and ogr2ogr. Every vertex of
// a result is checked against griv convert's CSV of the same vertex (the
// point-list path), the attributes and their types against the source, the
// layer's CRS against the target's EPSG code.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"

namespace griv_e2e {
namespace {

using griv_test::command_output;

// Records of a table keyed by its header.
std::vector<std::map<std::string, std::string>> table(const std::string& text) {
    const auto rows = csv_records(text);
    std::vector<std::map<std::string, std::string>> out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::map<std::string, std::string> m;
        for (std::size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c)
            m[rows[0][c]] = rows[r][c];
        out.push_back(m);
    }
    return out;
}

// The vertices of a WKT geometry in order, as (x, y) pairs.
std::vector<std::pair<double, double>> vertices(const std::string& wkt) {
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
    // 2D geometries only here.
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) v.push_back({numbers[i], numbers[i + 1]});
    return v;
}

// A layer as a table: its attributes and its geometry as WKT.
std::vector<std::map<std::string, std::string>> dump(const TempDir& dir, const std::string& file,
                                                     const std::string& layer = "") {
    return table(sh(dir, "ogr2ogr -f CSV /vsistdout/ '" + file + "' " +
                             (layer.empty() ? "" : "'" + layer + "'") + " -lco GEOMETRY=AS_WKT"));
}

// The cadastral sheet of the tests (Siena origin): two parcels, one with a
// hole, a multipolygon; text with accents and an apostrophe, an integer, a
// real, a date. WKT x = Y (east), y = X (north) of the report.
const char* const PARCELS =
    "WKT,nome,foglio,superficie_ettari,rilievo\n"
    "\"POLYGON ((-1500.25 2000.5,-1400.75 2000.5,-1400.75 2100.125,-1500.25 2100.125,"
    "-1500.25 2000.5),(-1480 2020,-1470 2020,-1470 2030,-1480 2020))\","
    "\"Podere Sant'Antonio \xE2\x80\x93 via C\xC3\xA0 Nova\",12,3.75,2021-03-15\n"
    "\"MULTIPOLYGON (((30512.3 -8123.7,30620.9 -8123.7,30620.9 -8011.2,30512.3 -8123.7)),"
    "((31000 -8000,31050 -8000,31050 -7950,31000 -8000)))\","
    "\"Pod\xC3\xA9" "re l\xE2\x80\x99" "Abbadia\",7,0.425,1998-11-02\n";

// A DXF source: points and lines, the layer names kept.
const char* const POINTS_AND_LINES =
    "WKT,Layer\n"
    "\"POINT (-1450.5 2050.25)\",vertici\n"
    "\"POINT (12034.125 -5021.75)\",vertici\n"
    "\"LINESTRING (-1500 2000,-1200 2300,-900 2150.5)\",confini\n";

// The sources, made by ogr2ogr: fogli.gpkg (always), fogli.shp, pl.dxf.
void make_sources(const TempDir& dir, bool shapefile = false, bool dxf = false) {
    spit(dir.work / "parcels.csv", PARCELS);
    spit(dir.work / "pl.csv", POINTS_AND_LINES);
    std::string cmd =
        "ogr2ogr -f GPKG fogli.gpkg parcels.csv -oo AUTODETECT_TYPE=YES -oo KEEP_GEOM_COLUMNS=NO "
        "-nln fogli";
    if (shapefile)
        cmd += " && ogr2ogr -f 'ESRI Shapefile' fogli.shp parcels.csv -oo AUTODETECT_TYPE=YES "
               "-oo KEEP_GEOM_COLUMNS=NO -lco ENCODING=UTF-8";
    if (dxf) cmd += " && ogr2ogr -f DXF pl.dxf pl.csv -oo KEEP_GEOM_COLUMNS=NO";
    int st = -1;
    sh(dir, cmd, &st);
    ASSERT_EQ(st, 0) << "ogr2ogr could not make the sources";
}

// The CSV oracle: each vertex of the source (cadastral, WKT x = Y, y = X)
// converted by griv convert's point-list path; (first, second) columns of
// `to` in GIS order.
std::vector<std::pair<double, double>> oracle(const TempDir& dir,
                                              const std::vector<std::pair<double, double>>& in,
                                              const std::string& to) {
    std::string rows = "code,X,Y\n";
    char line[128];
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::snprintf(line, sizeof line, "v%zu,%.17g,%.17g\n", i, in[i].second, in[i].first);
        rows += line;
    }
    spit(dir.work / "oracle_in.csv", rows);
    const Outcome r = griv(dir, {"convert", "--from", "cat-siena", "--to", to, "oracle_in.csv",
                                 "-o", "oracle_out.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    const griv::Kind kind = griv::info(*griv::find_system(to)).kind;
    std::vector<std::pair<double, double>> out;
    for (const auto& m : table(dir.file("oracle_out.csv"))) {
        if (kind == griv::Kind::Geographic)
            out.push_back({std::stod(m.at(to + "_lon")), std::stod(m.at(to + "_lat"))});
        else if (kind == griv::Kind::Cadastral)
            out.push_back({std::stod(m.at(to + "_y")), std::stod(m.at(to + "_x"))});
        else
            out.push_back({std::stod(m.at(to + "_e")), std::stod(m.at(to + "_n"))});
    }
    return out;
}

// Every vertex of `got` (a converted layer's WKTs) equals the oracle's CSV
// value within half its last printed digit (0.1 mm; 1e-9 degrees), plus the
// rounding of the WKT text GDAL writes.
void expect_vertices(const TempDir& dir, const std::vector<std::string>& source_wkts,
                       const std::vector<std::string>& got_wkts, const std::string& to) {
    std::vector<std::pair<double, double>> src, got;
    for (const auto& w : source_wkts)
        for (const auto& v : vertices(w)) src.push_back(v);
    for (const auto& w : got_wkts)
        for (const auto& v : vertices(w)) got.push_back(v);
    const auto want = oracle(dir, src, to);
    EXPECT_EQ(got.size(), want.size());
    const griv::SystemId target = *griv::find_system(to);
    const bool degrees = griv::info(target).kind == griv::Kind::Geographic;
    const double tol = degrees ? 0.5e-9 + 1e-12 : 0.5e-4 + 1e-8;
    // And the library's own unrounded value, within the 15 significant
    // digits of the WKT text.
    const double tol_lib = degrees ? 1e-12 : 1e-8;
    double worst = 0.0, worst_lib = 0.0;
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        worst = std::max({worst, std::abs(got[i].first - want[i].first),
                          std::abs(got[i].second - want[i].second)});
        EXPECT_NEAR(got[i].first, want[i].first, tol) << "vertex " << i << " x";
        EXPECT_NEAR(got[i].second, want[i].second, tol) << "vertex " << i << " y";
        const griv::Coordinates c = griv::convert(
            *griv::find_system("cat-siena"), {src[i].second, src[i].first, NAN}, target);
        // GIS order: x eastward (longitude, easting, Y), y northward.
        const bool grid = griv::info(target).kind == griv::Kind::Grid;
        const double lx = grid ? c.c1 : c.c2, ly = grid ? c.c2 : c.c1;
        worst_lib = std::max({worst_lib, std::abs(got[i].first - lx), std::abs(got[i].second - ly)});
    }
    EXPECT_LE(worst_lib, tol_lib);
    std::printf("[ measured ] %zu vertices in %s: largest difference from griv convert's CSV %.3g, "
                "from the library's unrounded value %.3g %s\n",
                got.size(), to.c_str(), worst, worst_lib, degrees ? "deg" : "m");
}

std::vector<std::string> wkts(const std::vector<std::map<std::string, std::string>>& t) {
    std::vector<std::string> out;
    for (const auto& m : t) out.push_back(m.at("WKT"));
    return out;
}

// Every file of the folder is an output: no staging folder is left.
void expect_no_staging_folder(const TempDir& dir) {
    for (const auto& e : fs::directory_iterator(dir.work))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// GeoPackage and Shapefile of cadastral polygons to RDN2008 / UTM 32
// (GeoPackage) and to WGS84 (KML): CRS, attributes with their types, vertices.
TEST(Gis, CadastralPolygonsToGeoPackageAndKml) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir, true);
    const auto source = dump(dir, "fogli.gpkg");
    ASSERT_EQ(source.size(), 2u);
    // The Shapefile writer turns rings clockwise: its own vertices, in its order.
    const auto shp_source = dump(dir, "fogli.shp");
    ASSERT_EQ(shp_source.size(), 2u);

    struct Case {
        const char* input;
        const char* to;
        const char* output;
        const char* crs;                        // in ogrinfo's layer description
        std::vector<const char*> typed_fields;  // "name: Type" as ogrinfo shows them
    };
    const Case cases[] = {
        {"fogli.gpkg", "rdn2008-utm32", "utm.gpkg", "ID[\"EPSG\",6707]",
         {"nome: String", "foglio: Integer", "superficie_ettari: Real", "rilievo: Date"}},
        {"fogli.shp", "rdn2008-utm32", "utm_from_shp.gpkg", "ID[\"EPSG\",6707]",
         {"nome: String", "foglio: Integer", "superficie: Real", "rilievo: Date"}},
        {"fogli.shp", "wgs84", "wgs.kml", "ID[\"EPSG\",4326]",
         {"nome: String", "foglio: Integer", "superficie: Real"}},
        {"fogli.gpkg", "wgs84", "wgs_from_gpkg.kml", "ID[\"EPSG\",4326]",
         {"nome: String", "foglio: Integer", "superficie_ettari: Real"}},
        // A system without an EPSG code declares its PROJ definition.
        {"fogli.gpkg", "cat-siena", "same.gpkg", "METHOD[\"Cassini-Soldner\"",
         {"nome: String", "foglio: Integer", "superficie_ettari: Real", "rilievo: Date"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        const Outcome r =
            griv(dir, {"convert", "--from", "cat-siena", "--to", c.to, c.input, "-o", c.output});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "griv: 2 features converted, 0 rejected")) << r.err;
        const std::string info = sh(dir, std::string("ogrinfo -so -al ") + c.output);
        EXPECT_TRUE(has(info, c.crs)) << info;
        for (const char* f : c.typed_fields) EXPECT_TRUE(has(info, f)) << f << "\n" << info;
        const auto got = dump(dir, c.output);
        ASSERT_EQ(got.size(), 2u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].at("nome"), source[i].at("nome"));
            EXPECT_EQ(got[i].at("foglio"), source[i].at("foglio"));
            const std::string area = got[i].count("superficie_ettari") ? "superficie_ettari"
                                                                      : "superficie";
            EXPECT_EQ(std::stod(got[i].at(area)), std::stod(source[i].at("superficie_ettari")));
            EXPECT_EQ(got[i].at("rilievo"), source[i].at("rilievo"));
        }
        EXPECT_TRUE(has(got[0].at("WKT"), "POLYGON")) << got[0].at("WKT");
        EXPECT_TRUE(has(got[1].at("WKT"), "MULTIPOLYGON")) << got[1].at("WKT");
        const bool from_shp = std::string(c.input) == "fogli.shp";
        expect_vertices(dir, wkts(from_shp ? shp_source : source), wkts(got), c.to);
    }
}

// A DXF of points and lines, to DXF and to GeoPackage: the layer names kept,
// every vertex converted.
TEST(Gis, DxfPointsAndLines) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir, false, true);
    const auto source = dump(dir, "pl.dxf");
    ASSERT_EQ(source.size(), 3u);
    for (const char* output : {"pl_utm.dxf", "pl_utm.gpkg"}) {
        SCOPED_TRACE(output);
        const Outcome r = griv(
            dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm32", "pl.dxf", "-o", output});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto got = dump(dir, output);
        ASSERT_EQ(got.size(), 3u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].at("Layer"), source[i].at("Layer"));
            EXPECT_EQ(got[i].at("WKT").substr(0, 5), source[i].at("WKT").substr(0, 5));
        }
        expect_vertices(dir, wkts(source), wkts(got), "rdn2008-utm32");
    }
}

// Several targets: one layer each, named <layer>_<key>, each with its CRS;
// the source system from the layer's own CRS when --from is absent.
TEST(Gis, SeveralTargetsGiveSeveralLayers) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir);
    ASSERT_EQ(griv(dir, {"convert", "--from", "cat-siena", "--to", "gb-west", "fogli.gpkg", "-o",
                         "gb.gpkg"})
                  .status,
              0);
    // gb.gpkg declares EPSG:3003: no --from needed.
    const Outcome r = griv(dir, {"convert", "--to", "wgs84,utm32-wgs84,gb-west,WGS84", "gb.gpkg",
                                 "-o", "many.gpkg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string info = sh(dir, "ogrinfo -so -al many.gpkg");
    for (const char* part : {"Layer name: fogli_wgs84", "Layer name: fogli_utm32-wgs84",
                             "Layer name: fogli_gb-west", "ID[\"EPSG\",4326]",
                             "ID[\"EPSG\",32632]", "ID[\"EPSG\",3003]"})
        EXPECT_TRUE(has(info, part)) << part << "\n" << info;
    EXPECT_EQ(sh(dir, "ogrinfo -q many.gpkg | wc -l"), "3\n");
    // Converting back from the layer in gb-west gives gb.gpkg's vertices.
    const auto back = dump(dir, "many.gpkg", "fogli_gb-west");
    const auto first = dump(dir, "gb.gpkg");
    ASSERT_EQ(back.size(), first.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        const auto a = vertices(back[i].at("WKT")), b = vertices(first[i].at("WKT"));
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_NEAR(a[k].first, b[k].first, 1e-6);
            EXPECT_NEAR(a[k].second, b[k].second, 1e-6);
        }
    }
}

// Outputs of the format tests: the format from -o's extension or from
// --format (GDAL's driver names or an extension, any case).
struct FormatCase {
    std::vector<std::string> format;
    const char* to;
    const char* output;
    const char* driver;  // as ogrinfo names it, reading
    bool back;           // read back by griv (known by its extension)
};
const FormatCase FORMAT_CASES[] = {
    {{}, "gb-west", "a.gpkg", "GPKG", true},
    {{}, "gb-west", "a.fgb", "FlatGeobuf", true},
    {{}, "gb-west", "a.geojson", "GeoJSON", true},
    {{}, "wgs84", "a.kml", "LIBKML", true},
    {{"--format", "gpkg"}, "gb-west", "a.dat", "GPKG", false},
    {{"--format", "esri shapefile"}, "gb-west", "b.shp", "ESRI Shapefile", true},
    {{"--format", "GeoJSON"}, "utm32-ed50", "b.json", "GeoJSON", true},
    {{"--format", "FLATGEOBUF"}, "gb-east", "b.out", "FlatGeobuf", false},
    {{"--format", "Shp"}, "gb-west", "c.shp", "ESRI Shapefile", false},
};

Outcome write_case(const TempDir& dir, const FormatCase& c) {
    std::vector<std::string> args = {"convert", "--from", "cat-siena", "--to", c.to,
                                     "fogli.gpkg", "-o", c.output};
    args.insert(args.end(), c.format.begin(), c.format.end());
    return griv(dir, args);
}

TEST(Gis, FormatFromExtensionOrName) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir);
    for (const FormatCase& c : FORMAT_CASES) {
        SCOPED_TRACE(c.output);
        const Outcome r = write_case(dir, c);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string info = sh(dir, std::string("ogrinfo -so -al ") + c.output);
        EXPECT_TRUE(has(info, std::string("using driver `") + c.driver + "'")) << info;
        EXPECT_TRUE(has(info, "Feature Count: 2")) << info;
    }
    expect_no_staging_folder(dir);
}

// Each format written is read back by griv, its system from the CRS it
// declares, to the cadastral source's vertices and attributes.
TEST(Gis, WrittenFormatsReadBack) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir);
    const auto source = dump(dir, "fogli.gpkg");
    for (const FormatCase& c : FORMAT_CASES) {
        if (!c.back) continue;
        SCOPED_TRACE(c.output);
        ASSERT_EQ(write_case(dir, c).status, 0);
        const Outcome b = griv(dir, {"convert", "--to", "cat-siena", c.output, "-o", "back.gpkg"});
        ASSERT_EQ(b.status, 0) << b.err;
        const auto got = dump(dir, "back.gpkg");
        ASSERT_EQ(got.size(), source.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // FlatGeobuf's spatial index orders the features its own way.
            std::size_t j = 0;
            while (j + 1 < source.size() && source[j].at("nome") != got[i].at("nome")) ++j;
            EXPECT_EQ(got[i].at("nome"), source[j].at("nome"));
            EXPECT_EQ(got[i].at("foglio"), source[j].at("foglio"));
            const auto a = vertices(got[i].at("WKT")), s0 = vertices(source[j].at("WKT"));
            ASSERT_EQ(a.size(), s0.size());
            // A Shapefile turns rings clockwise: the same vertices, another order.
            for (const auto& v : a) {
                double nearest = INFINITY;
                for (const auto& w : s0)
                    nearest = std::min(nearest, std::hypot(v.first - w.first, v.second - w.second));
                // A vertex without height stands at height 0 on each datum,
                // which are not the same height: through WGS84 and back the
                // Helmert shift's rotation moves it by 3.3 mm.
                EXPECT_LT(nearest, std::string(c.to) == "wgs84" ? 4e-3 : 1e-6)
                    << v.first << " " << v.second;
            }
        }
    }
}

// Shapefile field names hold 10 characters: the mapping is stated.
TEST(Gis, ShapefileFieldNamesAreStated) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir);
    const Outcome r = griv(dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm33",
                                 "fogli.gpkg", "-o", "out.shp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err,
                    "griv: out.shp: field \"superficie_ettari\" is named \"superficie\" (format "
                    "ESRI Shapefile limits field names)"))
        << r.err;
    EXPECT_FALSE(has(r.err, "\"nome\"")) << r.err;
    for (const char* f : {"out.shp", "out.shx", "out.dbf", "out.prj", "out.cpg"})
        EXPECT_TRUE(fs::exists(dir.work / f)) << f;
    EXPECT_EQ(dump(dir, "out.shp")[0].at("nome"), dump(dir, "fogli.gpkg")[0].at("nome"));
}

// A feature whose vertex cannot be converted is named and left out; the
// others are written, status 1. An empty geometry has nothing to convert and
// is kept.
TEST(Gis, BadVertexRejectsItsFeature) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    spit(dir.work / "w.csv",
         "WKT,id\n\"POINT (11.3 43.3)\",1\n\"LINESTRING (11.3 43.3,11.4 95.5)\",2\n"
         "\"POINT (11.5 43.1)\",3\n\"POINT EMPTY\",4\n");
    int st = -1;
    sh(dir, "ogr2ogr -f GPKG w.gpkg w.csv -a_srs EPSG:4326 -nln w", &st);
    ASSERT_EQ(st, 0);
    const Outcome r = griv(dir, {"convert", "--to", "utm32-wgs84", "w.gpkg", "-o", "u.gpkg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "w.gpkg:2: latitude beyond 90 degrees\n")) << r.err;
    EXPECT_TRUE(has(r.err, "griv: 3 features converted, 1 rejected")) << r.err;
    const auto got = dump(dir, "u.gpkg");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].at("id"), "1");
    EXPECT_EQ(got[1].at("id"), "3");
    EXPECT_EQ(got[2].at("id"), "4");
    // --strict: nothing written.
    const Outcome s =
        griv(dir, {"convert", "--to", "utm32-wgs84", "w.gpkg", "-o", "s.gpkg", "--strict"});
    EXPECT_EQ(s.status, 1);
    EXPECT_FALSE(fs::exists(dir.work / "s.gpkg"));
}

// A CSV is a GIS source when it has a WKT column, or when the output is a
// GIS format and it has x/y (lon/lat, est/nord) columns; the coordinate
// columns become the geometry, the others stay attributes.
TEST(Gis, CsvSourcesWithWktOrXyColumns) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    spit(dir.work / "wkt.csv", "WKT,nome\n\"POINT (11.3 43.3)\",A\n");
    spit(dir.work / "xy.csv", "nome,lon,lat,quota\nA,11.3,43.3,250.5\n");
    const griv::Coordinates want = griv::convert(*griv::find_system("wgs84"), {43.3, 11.3, NAN},
                                                 *griv::find_system("utm32-wgs84"));
    for (const char* input : {"wkt.csv", "xy.csv"}) {
        SCOPED_TRACE(input);
        const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", "utm32-wgs84", input,
                                     "-o", "p.gpkg"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto got = dump(dir, "p.gpkg");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].at("nome"), "A");
        EXPECT_EQ(got[0].count("lon") + got[0].count("lat"), 0u);
        const auto v = vertices(got[0].at("WKT"));
        ASSERT_GE(v.size(), 1u);
        EXPECT_NEAR(v[0].first, want.c1, 1e-8);
        EXPECT_NEAR(v[0].second, want.c2, 1e-8);
    }
}

// Usage and file errors: status 2, one line, what the output held is kept.
TEST(Gis, ErrorsKeepTheOutput) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir);
    spit(dir.work / "broken.gpkg", "not a database");
    struct Case {
        std::vector<std::string> args;
        const char* output;
        const char* message;
    };
    const Case cases[] = {
        {{"--from", "cat-siena", "--to", "wgs84", "fogli.gpkg", "--format", "nosuch"}, "keep.x",
         "unknown format \"nosuch\""},
        {{"--from", "cat-siena", "--to", "wgs84", "broken.gpkg"}, "keep.gpkg",
         "cannot read broken.gpkg"},
        {{"--from", "cat-siena", "--to", "wgs84", "missing.gpkg"}, "keep.gpkg",
         "cannot read missing.gpkg"},
        {{"--from", "cat-siena", "--to", "wgs84,gb-west", "fogli.gpkg"}, "keep.shp",
         "holds one layer"},
        {{"--from", "cat-siena", "--to", "wgs84,gb-west", "fogli.gpkg"}, "keep.geojson",
         "holds one layer"},
        {{"--from", "cat-siena", "--to", "gb-west", "fogli.gpkg"}, "keep.kml",
         "WGS84 longitudes and latitudes only"},
        {{"--to", "wgs84", "fogli.gpkg"}, "keep.gpkg", "declares no CRS griv knows: give --from"},
        {{"--from", "cat-siena", "fogli.gpkg"}, "keep.gpkg", "needs --to"},
        {{"--from", "cat-siena", "--to", "mgrs-wgs84", "fogli.gpkg"}, "keep.gpkg", "MGRS"},
        {{"--from", "cat-siena", "--to", "wgs84", "fogli.gpkg", "--columns", "1,2,3"},
         "keep.gpkg", "--columns applies to point lists"},
        {{"--from", "cat-siena", "--to", "wgs84", "fogli.gpkg", "--format", "gpkg"}, "",
         "give -o FILE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (*c.output) {
            spit(dir.work / c.output, "what was there");
            args.push_back("-o");
            args.push_back(c.output);
        }
        const Outcome r = griv(dir, args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
        if (*c.output) {
            EXPECT_EQ(dir.file(c.output), "what was there") << c.output;
        }
    }
    expect_no_staging_folder(dir);
}

// A Shapefile replaced by a later run: every sibling file is the new one's.
TEST(Gis, ShapefileReplacedWhole) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    make_sources(dir);
    spit(dir.work / "out.qix", "stale index");
    ASSERT_EQ(griv(dir, {"convert", "--from", "cat-siena", "--to", "wgs84", "fogli.gpkg", "-o",
                         "out.shp"})
                  .status,
              0);
    EXPECT_FALSE(fs::exists(dir.work / "out.qix"));
    ASSERT_EQ(griv(dir, {"convert", "--from", "cat-siena", "--to", "gb-east", "fogli.gpkg", "-o",
                         "out.shp"})
                  .status,
              0);
    EXPECT_TRUE(has(sh(dir, "ogrinfo -so -al out.shp"), "Monte Mario / Italy zone 2")) << "prj";
}

// A signal in the middle of a GIS run: the folder the output was being
// staged in goes with everything GDAL had written in it, the earlier output
// is left as it was, and the run ends by that signal.
TEST(Gis, ASignalLeavesNoStagedFilesBehind) {
    NEED_GDAL("ogr2ogr", "ogrinfo");
    TempDir dir;
    std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (int i = 0; i < 150000; ++i) {
        if (i) json += ',';
        json += "{\"type\":\"Feature\",\"properties\":{\"n\":" + std::to_string(i) +
                "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[11." +
                std::to_string(i % 1000) + ",43." + std::to_string(i / 1000) + "]}}";
    }
    spit(dir.work / "many.geojson", json + "]}");
    spit(dir.work / "out.gpkg", "the earlier output");
    for (const int sig : {SIGINT, SIGTERM}) {
        Running run(dir, {"convert", "--from", "wgs84", "--to", "gb-west", "many.geojson", "-o",
                          "out.gpkg"});
        // Until the staged GeoPackage is there (or the run has ended).
        int wstatus = 0;
        bool ended = false;
        ASSERT_TRUE(wait_until([&] {
            ended = ::waitpid(run.pid, &wstatus, WNOHANG) == run.pid;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir.work, ec))
                if (e.path().filename().string().rfind(".out.gpkg.griv-", 0) == 0 &&
                    fs::exists(e.path() / "out.gpkg"))
                    return true;
            return ended;
        }));
        if (ended) GTEST_SKIP() << "the run ended before the signal";
        ::kill(run.pid, sig);
        wstatus = run.finish();
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << wstatus;
        EXPECT_EQ(WTERMSIG(wstatus), sig);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.work)) left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"many.geojson", "out.gpkg"}));
        EXPECT_EQ(slurp(dir.work / "out.gpkg"), "the earlier output");
    }
}

#ifndef GRIV_HAVE_GDAL
// Built without GDAL: a GIS run says so, status 2, and writes nothing.
TEST(Gis, WithoutGdalAGisRunSaysSo) {
    TempDir dir;
    spit(dir.work / "a.gpkg", "x");
    const Outcome r = griv(dir, {"convert", "--from", "cat-siena", "--to", "wgs84", "a.gpkg",
                                 "-o", "b.gpkg"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "built without")) << r.err;
    EXPECT_FALSE(fs::exists(dir.work / "b.gpkg"));
}
#endif

}  // namespace
}  // namespace griv_e2e

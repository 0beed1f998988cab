// What a GIS run writes, read back by GDAL's own tools: the CRS of cadastral
// and Bessel outputs, a GeoPackage converted onto itself keeping its other
// tables and feature ids, features without geometry kept or rejected by what
// the format holds; and the datum names of griv systems --wkt.
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

// A shell command run in the test's folder: its standard output and error.
std::string sh_with_errors(const TempDir& dir, const std::string& cmd, int* status = nullptr) {
    return griv_test::command_output("cd '" + dir.work.string() + "' && (" + cmd + ") 2>&1", status);
}

// Points of the Siena and Roma areas, WGS84 longitude and latitude, one
// feature without geometry.
const char* const SOURCE =
    "{\"type\":\"FeatureCollection\",\"features\":["
    "{\"type\":\"Feature\",\"properties\":{\"n\":1},\"geometry\":{\"type\":\"Point\",\"coordinates\":[11.3323,43.3175]}},"
    "{\"type\":\"Feature\",\"properties\":{\"n\":2},\"geometry\":null},"
    "{\"type\":\"Feature\",\"properties\":{\"n\":3},\"geometry\":{\"type\":\"Point\",\"coordinates\":[12.45,41.9]}}]}";

// The part of a WKT2 read back that names the CRS itself: its source CRS and
// the datum shift's pipeline, GDAL's normal form (gdalsrsinfo) on both sides.
std::string essence(const std::string& wkt2) {
    const std::size_t target = wkt2.find("TARGETCRS[");
    const std::size_t method = wkt2.find("METHOD[\"PROJ-based operation method: ");
    if (target == std::string::npos || method == std::string::npos) return wkt2;
    return wkt2.substr(0, target) + wkt2.substr(method, wkt2.find('"', method + 8) - method);
}

// Cadastral and Bessel targets: the GeoPackage declares griv's exact WKT2
// (the same source CRS and pipeline, read back by GDAL); the Shapefile's .prj
// the same projection on Bessel 1841, read back without error.
TEST(GisOutput, CadastralAndBesselOutputsDeclareTheirCrs) {
    NEED_GDAL("ogr2ogr", "gdalsrsinfo");
    TempDir dir;
    spit(dir.work / "src.geojson", SOURCE);
    for (const char* key : {"cat-siena", "cat-roma", "bessel-genova", "bessel-roma"}) {
        const Outcome wkt = griv(dir, {"systems", "--wkt", key});
        if (wkt.status != 0) GTEST_SKIP() << "griv built without PROJ: " << wkt.err;
        spit(dir.work / (std::string(key) + ".wkt"), wkt.out);
        const std::string gpkg = std::string(key) + ".gpkg", shp = std::string(key) + ".shp";
        for (const std::string& out : {gpkg, shp}) {
            const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", key, "src.geojson", "-o", out});
            EXPECT_EQ(r.status, 0) << key << " " << out << ": " << r.err;
            EXPECT_FALSE(has(r.err, "ERROR")) << r.err;
        }
        const std::string want = sh_with_errors(dir, std::string("gdalsrsinfo -o wkt2_2019 --single-line ") + key + ".wkt");
        const std::string got = sh_with_errors(dir, "gdalsrsinfo -o wkt2_2019 --single-line " + gpkg);
        EXPECT_TRUE(has(got, "BOUNDCRS[")) << key << ": " << got;
        EXPECT_EQ(essence(got), essence(want)) << key;
        // The .prj: each parameter of the PROJ string but its datum shift.
        const std::string prj = sh_with_errors(dir, "gdalsrsinfo -o proj4 " + shp);
        const std::string prj_wkt = sh_with_errors(dir, "gdalsrsinfo -o wkt1 --single-line " + shp);
        EXPECT_TRUE(has(prj, "+ellps=bessel")) << key << ": " << prj;
        std::istringstream proj(griv(dir, {"systems", "--proj", key}).out);
        std::string last, token;
        for (std::string line; std::getline(proj, line);)
            if (line.rfind("+proj", 0) == 0) last = line;
        ASSERT_FALSE(last.empty()) << key;
        std::istringstream tokens(last);
        while (tokens >> token) {
            if (token.rfind("+towgs84", 0) != 0 && token.rfind("+a=", 0) != 0 &&
                token.rfind("+rf=", 0) != 0 && token != "+type=crs") {
                // A prime meridian PROJ knows by name is given by it (+pm=rome).
                const bool pm = token.rfind("+pm=", 0) == 0;
                std::string value(1, ',');
                value.append(token, pm ? 4 : 0, std::string::npos);
                value.push_back(']');
                EXPECT_TRUE(has(pm ? prj_wkt : prj, pm ? value : token))
                    << key << ": " << token << " not in " << prj << prj_wkt;
            }
        }
    }
}

// GeoJSON (and GML) name a CRS by its EPSG code only: a cadastral target is refused
// with the way out, and nothing is written; an EPSG target is declared.
TEST(GisOutput, GeoJsonForASystemWithoutEpsgCodeIsRefused) {
    NEED_GDAL("ogr2ogr", "gdalsrsinfo");
    TempDir dir;
    spit(dir.work / "src.geojson", SOURCE);
    const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", "cat-siena", "src.geojson",
                                 "-o", "out.geojson", "--format", "GeoJSON"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "GeoJSON cannot declare the CRS of cat-siena")) << r.err;
    EXPECT_TRUE(has(r.err, "GeoPackage")) << r.err;
    EXPECT_FALSE(fs::exists(dir.work / "out.geojson"));
    const Outcome gml = griv(dir, {"convert", "--from", "wgs84", "--to", "cat-roma", "src.geojson",
                                   "-o", "out.gml"});
    EXPECT_EQ(gml.status, 2);
    EXPECT_TRUE(has(gml.err, "GML cannot declare the CRS of cat-roma")) << gml.err;
    const Outcome ok = griv(dir, {"convert", "--from", "wgs84", "--to", "gb-west", "src.geojson", "-o",
                                  "out.geojson", "--format", "GeoJSON"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(has(dir.file("out.geojson"), "EPSG::3003")) << dir.file("out.geojson");
}

// A feature without geometry is kept where the format holds it (GeoPackage,
// Shapefile, GeoJSON) and rejected, counted, where the writer would drop it
// (FlatGeobuf) or make it a point at 0,0 (DXF).
TEST(GisOutput, FeaturesWithoutGeometryAreKeptOrRejectedNeverLost) {
    NEED_GDAL("ogr2ogr", "gdalsrsinfo");
    TempDir dir;
    spit(dir.work / "src.geojson", SOURCE);
    struct Case {
        const char* out;
        const char* format;
        bool holds;
    };
    for (const Case& c : {Case{"o.gpkg", "GPKG", true}, Case{"o.shp", "ESRI Shapefile", true},
                          Case{"o.fgb", "FlatGeobuf", false}, Case{"o.dxf", "DXF", false}}) {
        const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", "gb-west", "src.geojson",
                                     "-o", c.out, "--format", c.format});
        const std::string count = sh_with_errors(dir, std::string("ogrinfo -ro -al -so ") + c.out + " | grep 'Feature Count'");
        if (c.holds) {
            EXPECT_EQ(r.status, 0) << c.format << ": " << r.err;
            EXPECT_TRUE(has(r.err, "3 features converted, 0 rejected")) << r.err;
            EXPECT_TRUE(has(count, "Feature Count: 3")) << c.format << ": " << count;
        } else {
            EXPECT_EQ(r.status, 1) << c.format << ": " << r.err;
            EXPECT_TRUE(has(r.err, "src.geojson:1: format " + std::string(c.format) +
                                       " cannot hold a feature without geometry"))
                << r.err;
            EXPECT_TRUE(has(r.err, "2 features converted, 1 rejected")) << r.err;
            if (std::string(c.format) == "FlatGeobuf") {
                EXPECT_TRUE(has(count, "Feature Count: 2")) << count;
            }
        }
    }
}

// A GeoPackage converted onto itself: its raster table and its attribute
// table stay, its layer keeps its feature ids (1, 4, 5 after two deleted).
TEST(GisOutput, AGeoPackageConvertedInPlaceKeepsItsOtherTablesAndIds) {
    NEED_GDAL("ogr2ogr", "gdalsrsinfo");
    TempDir dir;
    spit(dir.work / "dem.asc",
         "ncols 4\nnrows 3\nxllcorner 11.0\nyllcorner 43.0\ncellsize 0.1\n"
         "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
    spit(dir.work / "pts.csv",
         "n,lon,lat\n1,11.25,43.5\n2,11.3,43.4\n3,11.35,43.3\n4,11.4,43.2\n5,11.45,43.1\n");
    spit(dir.work / "notes.csv", "id,note\n1,first survey\n2,second survey\n");
    int status = 0;
    sh_with_errors(dir,
       "gdal_translate -q -of GPKG -ot Byte -a_srs EPSG:4326 dem.asc g.gpkg -co RASTER_TABLE=dem && "
       "ogr2ogr -update g.gpkg pts.csv -nln pts -a_srs EPSG:4326 -oo X_POSSIBLE_NAMES=lon "
       "-oo Y_POSSIBLE_NAMES=lat && "
       "ogr2ogr -update g.gpkg notes.csv -nln notes && "
       "ogrinfo -q g.gpkg -sql 'DELETE FROM pts WHERE fid IN (2, 3)'",
       &status);
    ASSERT_EQ(status, 0);
    const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", "gb-west", "g.gpkg", "-o", "g.gpkg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raster = sh_with_errors(dir, "gdalinfo GPKG:g.gpkg:dem");
    EXPECT_TRUE(has(raster, "Size is 4, 3")) << raster;
    const std::string all = sh_with_errors(dir, "ogrinfo -ro -al g.gpkg");
    EXPECT_TRUE(has(all, "note (String) = second survey")) << all;
    const std::regex fid("OGRFeature\\(pts\\):(\\d+)");
    std::vector<std::string> fids;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), fid); it != std::sregex_iterator(); ++it)
        fids.push_back((*it)[1]);
    EXPECT_EQ(fids, (std::vector<std::string>{"1", "4", "5"})) << all;
    EXPECT_TRUE(has(all, "POINT (16")) << "gb-west eastings: " << all;
    EXPECT_TRUE(has(sh_with_errors(dir, "ogrinfo -ro -so g.gpkg pts"), "Monte Mario / Italy zone 1")) << "EPSG:3003";
}

// The datum each system's WKT names (griv systems --wkt): the datums of the
// catalogue, never an "unknown" one; and the prime meridian its longitudes
// count from, by the name the catalogue gives it, at its longitude east of
// Greenwich (degrees, as PROJ writes it).
TEST(GisOutput, TheWktOfEverySystemNamesItsDatumAndPrimeMeridian) {
    TempDir dir;
    struct Names {
        const char *datum, *meridian, *longitude;
    };
    const char* const gw = "Greenwich";
    const std::map<std::string, Names> expected = {
        {"roma40", {"roma40", gw, "0"}},
        {"roma40-mm", {"roma40", "Roma Monte Mario", "12.452333333333"}},
        {"ed50", {"ed50", gw, "0"}},
        {"wgs84", {"wgs84", gw, "0"}},
        {"bessel-genova", {"bessel-genova", "Genova", "8.921463611111"}},
        {"bessel-roma", {"bessel-roma", "Roma Monte Mario", "12.452333333333"}},
        {"bessel-castanea", {"bessel-castanea", "Castanea delle Furie", "15.520709722222"}},
        {"gb-west", {"roma40", gw, "0"}},
        {"gb-east", {"roma40", gw, "0"}},
        {"utm32-ed50", {"ed50", gw, "0"}},
        {"utm33-ed50", {"ed50", gw, "0"}},
        {"utm32-wgs84", {"wgs84", gw, "0"}},
        {"cat-siena", {"bessel-genova", gw, "0"}},
        {"cat-elba", {"bessel-genova", gw, "0"}},
        {"cat-genova", {"bessel-genova", gw, "0"}},
        {"cat-gorgona", {"bessel-genova", gw, "0"}},
        {"cat-montecristo", {"bessel-genova", gw, "0"}},
        {"cat-capraia", {"bessel-genova", gw, "0"}},
        {"cat-ocre", {"bessel-roma", gw, "0"}},
        {"cat-roma", {"bessel-roma", gw, "0"}},
        {"cat-v-palombo", {"bessel-castanea", gw, "0"}},
        {"rdn2008", {"rdn2008", gw, "0"}},
        {"rdn2008-utm32", {"rdn2008", gw, "0"}},
    };
    const auto all = [](const std::string& text, const std::regex& re) {
        std::vector<std::pair<std::string, std::string>> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
            found.emplace_back((*it)[1], it->size() > 2 ? (*it)[2].str() : std::string());
        return found;
    };
    for (const auto& [key, want] : expected) {
        const Outcome r = griv(dir, {"systems", "--wkt", key});
        if (r.status != 0) GTEST_SKIP() << "griv built without PROJ: " << r.err;
        const auto datums = all(r.out, std::regex("DATUM\\[\"([^\"]*)\""));
        const auto meridians = all(r.out, std::regex("PRIMEM\\[\"([^\"]*)\",([^,\\]]*)"));
        // The system's own datum and meridian first; the WGS 84 it is bound to after them.
        ASSERT_FALSE(datums.empty()) << key;
        ASSERT_EQ(meridians.size(), 2u) << key << ": " << r.out;
        EXPECT_EQ(datums[0].first, want.datum) << key;
        EXPECT_EQ(meridians[0], std::make_pair(std::string(want.meridian), std::string(want.longitude)))
            << key;
        EXPECT_EQ(meridians[1], std::make_pair(std::string(gw), std::string("0"))) << key;
        for (const auto& n : datums) EXPECT_NE(n.first, "unknown") << key << ": " << r.out;
        EXPECT_TRUE(has(r.out, "World Geodetic System 1984")) << key;
    }
}

}  // namespace
}  // namespace griv_e2e

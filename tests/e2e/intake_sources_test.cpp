// Sources as they come: damaged GIS files stop the run with nothing written,
// CSV layers keep their text and reject rows whose geometry does not read,
// a named pipe is read whole, system names people type resolve, and a point
// outside its area names the mistake that would put it inside.

#include <cstdio>
#include <sstream>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"

namespace griv_e2e {
namespace {

using griv_test::command_output;

// 40,000 points over Tuscany, as a WKT table.
std::string wkt_points(int n) {
    std::string t = "id,WKT\n";
    unsigned s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        const double lon = 10.5 + (s % 100000) / 100000.0;
        s = s * 1103515245u + 12345u;
        const double lat = 43.0 + (s % 100000) / 100000.0;
        char row[96];
        std::snprintf(row, sizeof row, "%d,\"POINT (%.6f %.6f)\"\n", i, lon, lat);
        t += row;
    }
    return t;
}

// A GIS source GDAL cannot read to its end (8 KB of a GeoPackage
// overwritten, a .dbf or .shp cut short, half a FlatGeobuf or GML) stops the
// run with status 2, the reason named, and no output file.
TEST(IntakeSources, ADamagedSourceStopsWithNothingWritten) {
    NEED_GDAL("ogr2ogr");
    TempDir dir;
    spit(dir.work / "pts.csv", wkt_points(40000));
    int status = 0;
    sh(dir,
       "for f in gpkg shp fgb gml; do ogr2ogr -q -a_srs EPSG:4326 -oo GEOM_POSSIBLE_NAMES=WKT "
       "pts.$f pts.csv || exit 1; done",
       &status);
    ASSERT_EQ(status, 0);
    sh(dir,
       "cp pts.gpkg hit.gpkg && size=$(stat -c %s hit.gpkg) && "
       "dd if=/dev/urandom of=hit.gpkg bs=8192 count=1 seek=$((size / 2 / 8192)) conv=notrunc "
       "status=none && "
       "for e in shp shx prj dbf; do cp pts.$e dbf.$e; cp pts.$e shp.$e; done && "
       "truncate -s $(( $(stat -c %s pts.dbf) / 2 )) dbf.dbf && "
       "truncate -s $(( $(stat -c %s pts.shp) / 2 )) shp.shp && "
       "head -c $(( $(stat -c %s pts.fgb) / 2 )) pts.fgb > half.fgb && "
       "head -c $(( $(stat -c %s pts.gml) / 2 )) pts.gml > half.gml && cp pts.xsd half.xsd",
       &status);
    ASSERT_EQ(status, 0);
    for (const char* source : {"hit.gpkg", "dbf.shp", "shp.shp", "half.fgb", "half.gml"}) {
        SCOPED_TRACE(source);
        const Outcome r = griv(dir, {"convert", "--to", "gb-west", source, "-o", "out.gpkg"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, std::string("griv: cannot read ") + source)) << r.err;
        EXPECT_FALSE(fs::exists(dir.work / "out.gpkg"));
    }
    // The sound source converts whole.
    const Outcome ok = griv(dir, {"convert", "--to", "gb-west", "pts.gpkg", "-o", "out.gpkg"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(has(ok.err, "griv: 40000 features converted, 0 rejected")) << ok.err;
}

// A CSV layer: rows whose WKT does not read are rejected with their reason
// and counted, never written without geometry; the attributes stay the text
// they were (leading zeros, a decimal after 60,000 integers, words), unless
// --types asks GDAL to type them; a quoted "WKT" header is a geometry column.
TEST(IntakeSources, CsvLayersRejectUnreadableGeometryAndKeepTheirText) {
    NEED_GDAL("ogr2ogr");
    TempDir dir;
    std::string t = "\"WKT\",id,zip,value\n";
    for (int i = 0; i < 60000; ++i)
        t += "\"POINT (11.25 43.5)\"," + std::to_string(i) + ",0012," + std::to_string(i) + "\n";
    t += "\"POINT (11.25 43.5)\",a,007,3.75\n"
         "\"POINT (11,30 43,40)\",b,00123,abc\n"
         "\"PONT (11.3 43.4)\",c,1,1\n"
         ",d,2,2\n";
    spit(dir.work / "layer.csv", t);
    const Outcome r = griv(dir, {"convert", "--to", "gb-west", "--from", "wgs84", "layer.csv",
                                 "-o", "out.gpkg"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "layer.csv:60002: no readable geometry in the WKT column")) << r.err;
    EXPECT_TRUE(has(r.err, "layer.csv:60003: no readable geometry")) << r.err;
    EXPECT_TRUE(has(r.err, "layer.csv:60004: no readable geometry")) << r.err;
    EXPECT_TRUE(has(r.err, "griv: 60001 features converted, 3 rejected")) << r.err;
    const std::string rows =
        sh(dir, "ogr2ogr -f CSV /vsistdout/ out.gpkg -lco GEOMETRY=AS_XY -where \"id IN ('0', 'a')\"");
    EXPECT_TRUE(has(rows, ",\"0\",\"0012\",\"0\"")) << rows;
    EXPECT_TRUE(has(rows, ",a,\"007\",\"3.75\"")) << rows;
    const std::string types = sh(dir, "ogrinfo -so -al out.gpkg");
    EXPECT_TRUE(has(types, "zip: String")) << types;
    EXPECT_TRUE(has(types, "value: String")) << types;
    // With --types GDAL's own typing, said as such.
    const Outcome typed = griv(dir, {"convert", "--to", "gb-west", "--from", "wgs84", "--types",
                                     "layer.csv", "-o", "typed.gpkg"});
    EXPECT_EQ(typed.status, 1) << typed.err;
    EXPECT_TRUE(has(sh(dir, "ogrinfo -so -al typed.gpkg"), "zip: Integer"));
    // The header's WKT unquoted, and a table without one: a point table.
    spit(dir.work / "plain.csv", "WKT,id\n\"POINT (11.25 43.5)\",a\n");
    EXPECT_EQ(griv(dir, {"convert", "--to", "gb-west", "--from", "wgs84", "plain.csv", "-o",
                         "plain.gpkg"}).status, 0);
    EXPECT_TRUE(has(sh(dir, "ogrinfo -q -al plain.gpkg"), "POINT (1681932.71"));
}

// A Windows-1252 CSV layer (as Excel saves it) gives UTF-8 in every output:
// GeoPackage, GeoJSON and a Shapefile whose .cpg says UTF-8.
TEST(IntakeSources, AWindows1252CsvLayerGivesUtf8Everywhere) {
    NEED_GDAL("ogr2ogr");
    TempDir dir;
    spit(dir.work / "win.csv", "id,WKT,nome\n1,\"POINT (11.25 43.5)\",Citt\xE0 di Cort\xF2na\n");
    for (const char* out : {"win.gpkg", "win.geojson", "win.shp"}) {
        SCOPED_TRACE(out);
        const Outcome r =
            griv(dir, {"convert", "--from", "wgs84", "--to", "wgs84", "win.csv", "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "win.csv: feature 1: not UTF-8: read as Windows-1252")) << r.err;
        const std::string text =
            sh(dir, std::string("ogr2ogr -f CSV /vsistdout/ ") + out + " -select nome");
        EXPECT_TRUE(has(text, "Citt\xC3\xA0 di Cort\xC3\xB2na")) << text;
    }
    EXPECT_EQ(dir.file("win.cpg"), "UTF-8");
}

// GDAL's warnings during a run are said with the source and the feature (a
// Shapefile field cut to 254 characters).
TEST(IntakeSources, GdalWarningsAreSaidWithSourceAndFeature) {
    NEED_GDAL("ogr2ogr");
    TempDir dir;
    spit(dir.work / "long.csv",
         "id,WKT,note\n1,\"POINT (11.25 43.5)\",short\n2,\"POINT (11.3 43.4)\"," +
             std::string(300, 'x') + "\n");
    const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", "gb-west", "long.csv",
                                 "-o", "long.shp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "griv: long.csv: feature 2: GDAL: Value 'xxx")) << r.err;
    EXPECT_TRUE(has(r.err, "truncated to 254 characters")) << r.err;
}

// A named pipe is read by the point-list reader from its first byte.
TEST(IntakeSources, ANamedPipeIsReadWhole) {
    TempDir dir;
    int status = 0;
    const std::string out = sh(
        dir,
        "mkfifo pts.csv && (awk 'BEGIN { print \"code,lat,lon\"; for (i = 0; i < 5000; ++i) "
        "printf \"P%d,%.6f,%.6f\\n\", i, 43 + i / 10000, 11 + i / 10000 }' > pts.csv &) && '" +
            std::string(GRIV_EXE) +
            "' convert --from wgs84 --to gb-west pts.csv -o out.csv 2>&1; echo status=$?",
        &status);
    EXPECT_TRUE(has(out, "griv: 5000 rows converted, 0 rejected")) << out;
    EXPECT_TRUE(has(out, "status=0")) << out;
}

// The names people type: aliases and bare EPSG numbers resolve to the
// catalogue's systems, an unknown name gets the nearest keys.
TEST(IntakeSources, SystemNamesResolveOrSuggest) {
    TempDir dir;
    const std::string row = "P1,1681932.7073,4818816.8619\n";
    const Outcome want = griv(dir, {"convert", "--from", "gb-west", "--to", "cat-ocre"}, row);
    ASSERT_EQ(want.status, 0) << want.err;
    for (const char* from : {"gb-ovest", "gauss-boaga-ovest", "3003", "EPSG:3003", "B"}) {
        for (const char* to : {"cat-aquila", "cat-ocre"}) {
            const Outcome r = griv(dir, {"convert", "--from", from, "--to", to}, row);
            EXPECT_EQ(r.out, want.out) << from << " " << to << r.err;
        }
    }
    const Outcome bad = griv(dir, {"convert", "--from", "gauss-boaga", "--to", "wgs84"}, row);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(has(bad.err, "unknown system \"gauss-boaga\" (did you mean gb-west or gb-east?)"))
        << bad.err;
    const Outcome far = griv(dir, {"convert", "--from", "wgs84", "--to", "zzzzzzzzzz"}, row);
    EXPECT_TRUE(has(far.err, "unknown system \"zzzzzzzzzz\" (the list: griv systems)")) << far.err;
}

// A point outside its system's area whose other reading lies inside: the
// warning names that reading; --strict-area rejects it with the same words.
TEST(IntakeSources, APointOutsideItsAreaNamesTheLikelyMistake) {
    TempDir dir;
    const struct {
        const char* from;
        const char* row;
        const char* words;
    } cases[] = {
        {"rdn2008", "P1,11.25,43.5\n", "read with latitude and longitude swapped it lies inside"},
        {"gb-west", "P1,681932.70,4818816.86\n",
         "with a leading 1 the easting lies inside: an easting typed without its false "
         "easting's first digit?"},
        {"gb-east", "P1,1681932.70,4818816.86\n", "read as gb-west it lies inside"},
        {"gb-west", "P1,4818816.86,1681932.70\n", "read with east and north swapped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const Outcome r = griv(dir, {"convert", "--from", c.from, "--to", "wgs84"}, c.row);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(has(r.err, std::string("-:1: outside the area of ") + c.from + "; " + c.words))
            << r.err;
        const Outcome s =
            griv(dir, {"convert", "--from", c.from, "--to", "wgs84", "--strict-area"}, c.row);
        EXPECT_EQ(s.status, 1);
        EXPECT_TRUE(has(s.err, c.words)) << s.err;
    }
    // A point inside its area: no word.
    const Outcome fine =
        griv(dir, {"convert", "--from", "gb-west", "--to", "wgs84"}, "P1,1681932.70,4818816.86\n");
    EXPECT_EQ(fine.err, "griv: 1 rows converted, 0 rejected\n");
}

// A header field holding a byte order mark: the CSV written never begins
// with the mark, and reads back with the same header.
TEST(IntakeSources, AByteOrderMarkIsNeverTheFirstBytesWritten) {
    TempDir dir;
    const std::string in = "\"\xEF\xBB\xBFP\";lat;lon\nA1;43.5;11.25\n";
    const Outcome r = griv(dir, {"convert", "--from", "wgs84", "--to", "wgs84"}, in);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_NE(r.out.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(r.out.substr(0, 6), "\"\xEF\xBB\xBFP\"");
    const Outcome back = griv(dir, {"convert", "--from", "wgs84", "--to", "wgs84"}, r.out);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out.substr(0, 6), "\"\xEF\xBB\xBFP\"");
}

}  // namespace
}  // namespace griv_e2e

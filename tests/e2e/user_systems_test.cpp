// User-defined systems through the real program: a systems file given by
// --systems or GRIV_SYSTEMS adds rows that griv convert (point lists and GIS
// runs), griv fit and griv systems (--proj, --wkt) all know; cat-siena
// written in a file prints what the built-in prints; a made-up origin with a
// false origin agrees with cs2cs on its own WKT; 42 systems go in one
// --to; a faulty file stops every command with FILE:LINE: reason.
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

using Table = std::vector<std::map<std::string, std::string>>;

Outcome run_args(const TempDir& dir, const std::vector<std::string>& args) {
    return run_griv(dir, std::nullopt, nullptr, args);
}

// A CSV line's fields (CSV lines end in CR LF).
std::vector<std::string> split(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) out.push_back(f);
    return out;
}

Table table(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> head = split(line);
    Table rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = split(line);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < head.size() && i < f.size(); ++i) row[head[i]] = f[i];
        rows.push_back(row);
    }
    return rows;
}

// Siena again, counted from Genova as the catalogue counts it, and a
// made-up origin of the test (not a cadastral one) in Umbria on Bessel Roma
// with a false origin, counted from Greenwich through Roma 1940's Monte Mario;
// the same origin on a datum of the file's own (Bessel Roma's seven
// parameters to Roma 1940 as the catalogue has them).
const char* const SYSTEMS = R"({
  "systems": [
    {
      "key": "siena-file",
      "name": "Siena Torre del Mangia, from a file",
      "projection": "cassini-soldner",
      "datum": "bessel-genova",
      "latitude": "43 19 03.126",
      "longitude": "2 24 39.027",
      "meridian": "genova"
    },
    {
      "key": "umbria-test",
      "projection": "cassini-soldner",
      "datum": "bessel-roma",
      "latitude": "42 57 10.5",
      "longitude": "12 24 30.75",
      "meridian": "greenwich",
      "false_easting": 40000,
      "false_northing": 25000
    },
    {
      "key": "umbria-own-datum",
      "projection": "cassini-soldner",
      "datum": {
        "key": "bessel-roma-file",
        "to_roma40": {"tx": 746.044677559, "ty": 6.87462729855, "tz": 462.171802283,
                      "rx": -2.3613888159466834, "ry": 0.8547861330224511,
                      "rz": -1.80847175063508, "ds": 8.87525}
      },
      "latitude": "42 57 10.5",
      "longitude": "12 24 30.75",
      "meridian": "greenwich",
      "false_easting": 40000,
      "false_northing": 25000
    }
  ]
}
)";

// Umbrian and Tuscan points, WGS84, out to 100 km of the test origin.
const char* const POINTS =
    "code,lat,lon,h\n"
    "P1,42.953,12.408,300\nP2,43.317,11.332,320\nP3,43.75,12.1,850\nP4,42.3,12.9,120\n"
    "P5,42.6,11.5,40\nP6,43.2,13.4,600\nP7,42.05,12.45,15\nP8,43.84,12.9,1200\n";

TEST(UserSystems, AFileRowPrintsWhatTheBuiltInPrints) {
    TempDir dir;
    spit(dir.work / "systems.json", SYSTEMS);
    spit(dir.work / "in.csv", POINTS);
    for (const char* profile : {"exact", "classic"}) {
        SCOPED_TRACE(profile);
        const Outcome r =
            run_args(dir, {"convert", "--systems", "systems.json", "--profile", profile, "--from",
                           "wgs84", "--to", "cat-siena,siena-file", "in.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Table t = table(r.out);
        ASSERT_EQ(t.size(), 8u);
        for (const auto& row : t)
            for (const char* v : {"_x", "_y", "_h"})
                EXPECT_EQ(row.at(std::string("cat-siena") + v),
                          row.at(std::string("siena-file") + v));
        // And back from the printed numbers: the same WGS84 text from either.
        std::string cat = "code,x,y,h\n", file = cat;
        for (const auto& row : t) {
            cat +=
                row.at("code") + "," + row.at("cat-siena_x") + "," + row.at("cat-siena_y") + ",0\n";
            file += row.at("code") + "," + row.at("siena-file_x") + "," + row.at("siena-file_y") +
                    ",0\n";
        }
        spit(dir.work / "cat.csv", cat);
        spit(dir.work / "file.csv", file);
        const Outcome a = run_args(dir, {"convert", "--profile", profile, "--from", "cat-siena",
                                         "--to", "wgs84", "cat.csv"});
        // The file named by the environment this time.
        ::setenv("GRIV_SYSTEMS", "systems.json", 1);
        const Outcome b = run_args(dir, {"convert", "--profile", profile, "--from", "siena-file",
                                         "--to", "wgs84", "file.csv"});
        ::unsetenv("GRIV_SYSTEMS");
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.out, b.out);
    }
    // griv systems lists the rows, with their own descriptions.
    const Outcome list = run_args(dir, {"systems", "--systems", "systems.json"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Siena Torre del Mangia, from a file"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("umbria-test"), std::string::npos);
    // Without the file the key is unknown.
    const Outcome none =
        run_args(dir, {"convert", "--from", "wgs84", "--to", "siena-file", "in.csv"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("unknown system \"siena-file\""), std::string::npos) << none.err;
}

// The test origins' WKT read by PROJ's cs2cs from WGS84: within 0.2 mm of
// griv convert's exact profile at every point (to 100 km of the origin).
TEST(UserSystems, Cs2csOnTheWktAgrees) {
    for (const std::string key : {"umbria-test", "umbria-own-datum"}) {
        SCOPED_TRACE(key);
        TempDir dir;
        if (griv_test::command_output("cs2cs 2>&1").empty()) GTEST_SKIP() << "no cs2cs";
        spit(dir.work / "systems.json", SYSTEMS);
        spit(dir.work / "in.csv", POINTS);
        const Outcome wkt = run_args(dir, {"systems", "--systems", "systems.json", "--wkt", key});
        if (wkt.status == 2 && wkt.err.find("PROJ") != std::string::npos) GTEST_SKIP() << wkt.err;
        ASSERT_EQ(wkt.status, 0) << wkt.err;
        EXPECT_NE(wkt.out.find("\"False easting\",40000"), std::string::npos) << wkt.out;
        spit(dir.work / "umbria.wkt", wkt.out);
        const Outcome r = run_args(dir, {"convert", "--systems", "systems.json", "--from", "wgs84",
                                         "--to", key, "in.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Table t = table(r.out);
        // Rows of the input, lat lon h: the table's code column aside.
        std::istringstream in(POINTS);
        std::string line, points;
        std::getline(in, line);
        while (std::getline(in, line)) {
            const std::vector<std::string> f = split(line);
            points += f[1] + " " + f[2] + " " + f[3] + "\n";
        }
        spit(dir.work / "points.txt", points);
        const std::string proj = griv_test::command_output(
            "cd " + dir.work.string() +
            " && cs2cs --3d -f %.6f EPSG:4979 \"$(cat umbria.wkt)\" points.txt");
        const auto got = griv_test::number_rows(proj);
        ASSERT_EQ(got.size(), t.size()) << proj;
        double worst = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            ASSERT_GE(got[i].size(), 2u) << proj;
            // cs2cs: easting, northing; griv: X north, Y east.
            const double X = std::stod(t[i].at(key + "_x")), Y = std::stod(t[i].at(key + "_y"));
            worst = std::fmax(worst, std::hypot(got[i][0] - Y, got[i][1] - X));
        }
        EXPECT_LT(worst, 2e-4) << proj;
    }
}

// Twelve user systems and the thirty built-in ones in one --to: every
// column there, each user system's numbers as it gives them alone.
TEST(UserSystems, FortyTwoSystemsInOneRun) {
    TempDir dir;
    std::string file = "{\"systems\": [\n";
    std::string to;
    for (int i = 0; i < 12; ++i) {
        const std::string key = "origin-" + std::to_string(i);
        char row[400];
        if (i % 3 == 2)
            std::snprintf(
                row, sizeof row,
                "%s{\"key\": \"%s\", \"projection\": \"transverse-mercator\", \"datum\": "
                "\"%s\", \"longitude\": %d.5, \"scale\": 0.9999, \"false_easting\": 200000,"
                " \"false_northing\": -4000000, \"area\": {\"south\": 41, \"west\": 9, "
                "\"north\": 45, \"east\": 14}}\n",
                i ? "," : "", key.c_str(), i % 2 ? "etrs89" : "ed50", 9 + i / 3);
        else
            std::snprintf(row, sizeof row,
                          "%s{\"key\": \"%s\", \"projection\": \"cassini-soldner\", \"datum\": "
                          "\"%s\", \"latitude\": \"%d 3%d 0\", \"longitude\": \"%s0 %d0 0\", "
                          "\"false_easting\": %d}\n",
                          i ? "," : "", key.c_str(), i % 2 ? "bessel-roma" : "bessel-genova",
                          42 + i % 2, i % 6, i % 4 ? "" : "-", i % 6, 1000 * i);
        file += row;
        to += (i ? "," : "") + key;
    }
    file += "]}\n";
    spit(dir.work / "many.json", file);
    spit(dir.work / "in.csv", POINTS);
    const Outcome list = run_args(dir, {"systems", "--systems", "many.json"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::string all;
    int count = 0;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string key = line.substr(0, line.find(' '));
        if (key.empty() || key == "KEY" || line.find("  ") == std::string::npos) continue;
        all += (count++ ? "," : "") + key;
    }
    ASSERT_GE(count, 42) << list.out;
    const Outcome r = run_args(
        dir, {"convert", "--systems", "many.json", "--from", "wgs84", "--to", all, "in.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table t = table(r.out);
    ASSERT_EQ(t.size(), 8u);
    const Outcome alone = run_args(
        dir, {"convert", "--systems", "many.json", "--from", "wgs84", "--to", to, "in.csv"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const Table u = table(alone.out);
    for (int i = 0; i < 12; ++i) {
        const std::string key = "origin-" + std::to_string(i);
        const bool grid = i % 3 == 2;
        for (const char* suffix : {grid ? "_e" : "_x", grid ? "_n" : "_y"})
            for (std::size_t k = 0; k < t.size(); ++k)
                EXPECT_EQ(t[k].at(key + suffix), u[k].at(key + suffix)) << key << suffix;
    }
    EXPECT_EQ(t[0].count("cat-siena_x"), 1u);
    EXPECT_EQ(t[0].count("etrs89-utm33_e"), 1u);
}

// A GIS run: the module loads the same file, and a point layer's vertices
// are the point list's numbers.
TEST(UserSystems, AGisRunKnowsTheFileToo) {
    TempDir dir;
    spit(dir.work / "systems.json", SYSTEMS);
    spit(dir.work / "in.csv", POINTS);
    std::string geojson = "{\"type\": \"FeatureCollection\", \"features\": [\n";
    std::istringstream in(POINTS);
    std::string line;
    std::getline(in, line);
    for (int i = 0; std::getline(in, line); ++i) {
        const std::vector<std::string> f = split(line);
        geojson += std::string(i ? "," : "") +
                   "{\"type\": \"Feature\", \"properties\": {\"code\": \"" + f[0] +
                   "\"}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [" + f[2] + ", " +
                   f[1] + ", " + f[3] + "]}}\n";
    }
    spit(dir.work / "points.geojson", geojson + "]}\n");
    const Outcome g = run_args(dir, {"convert", "--systems", "systems.json", "--from", "wgs84",
                                     "--to", "umbria-test", "points.geojson", "-o", "out.gpkg"});
    if (g.status == 2 && g.err.find("GDAL") != std::string::npos) GTEST_SKIP() << g.err;
    ASSERT_EQ(g.status, 0) << g.err;
    const std::string dump =
        griv_test::command_output("ogr2ogr -f CSV /vsistdout/ " + (dir.work / "out.gpkg").string() +
                                  " -lco GEOMETRY=AS_XYZ 2>/dev/null");
    if (dump.empty()) GTEST_SKIP() << "no ogr2ogr";
    const Outcome r = run_args(dir, {"convert", "--systems", "systems.json", "--from", "wgs84",
                                     "--to", "umbria-test", "in.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table want = table(r.out), got = table(dump);
    ASSERT_EQ(got.size(), want.size()) << dump;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The layer's x east (Y), y north (X).
        EXPECT_NEAR(std::stod(got[i].at("X")), std::stod(want[i].at("umbria-test_y")), 6e-5)
            << dump;
        EXPECT_NEAR(std::stod(got[i].at("Y")), std::stod(want[i].at("umbria-test_x")), 6e-5)
            << dump;
    }
}

// griv fit between a user origin and RDN2008: control points made by griv
// itself fit with no residual worth the name, and the fit file names the
// user system, read back by griv convert --fit with the same file.
TEST(UserSystems, GrivFitKnowsTheFile) {
    TempDir dir;
    spit(dir.work / "systems.json", SYSTEMS);
    spit(dir.work / "in.csv", POINTS);
    const Outcome s = run_args(dir, {"convert", "--systems", "systems.json", "--from", "wgs84",
                                     "--to", "umbria-test", "in.csv"});
    const Outcome d =
        run_args(dir, {"convert", "--from", "wgs84", "--to", "rdn2008-utm33", "in.csv"});
    ASSERT_EQ(s.status, 0) << s.err;
    ASSERT_EQ(d.status, 0) << d.err;
    // Heights too: a datum shift moves a point by a few centimetres a kilometre up.
    std::string src = "code,x,y,h\n", dst = "code,e,n\n";
    for (const auto& row : table(s.out))
        src += row.at("code") + "," + row.at("umbria-test_x") + "," + row.at("umbria-test_y") +
               "," + row.at("umbria-test_h") + "\n";
    for (const auto& row : table(d.out))
        dst += row.at("code") + "," + row.at("rdn2008-utm33_e") + "," + row.at("rdn2008-utm33_n") +
               "\n";
    spit(dir.work / "src.csv", src);
    spit(dir.work / "dst.csv", dst);
    const Outcome f =
        run_args(dir, {"fit", "--systems", "systems.json", "--from", "umbria-test", "--to",
                       "rdn2008-utm33", "src.csv", "dst.csv", "-o", "fit.json"});
    if (f.status == 2 && f.err.find("was not expected") != std::string::npos)
        GTEST_SKIP() << "no fits";
    ASSERT_EQ(f.status, 0) << f.err << f.out;
    EXPECT_NE(dir.file("fit.json").find("\"umbria-test\""), std::string::npos);
    const Outcome c = run_args(dir, {"convert", "--systems", "systems.json", "--fit", "fit.json",
                                     "--from", "umbria-test", "--to", "rdn2008-utm33", "src.csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    const Table fitted = table(c.out), measured = table(d.out);
    ASSERT_EQ(fitted.size(), measured.size());
    for (std::size_t i = 0; i < fitted.size(); ++i)
        EXPECT_NEAR(std::stod(fitted[i].at("rdn2008-utm33_e")),
                    std::stod(measured[i].at("rdn2008-utm33_e")), 2e-3);
}

// The dialogue's files of --classic know the built-in rows only: the same
// bytes with a systems file as without.
TEST(UserSystems, TheClassicFilesStayTheDialogues) {
    TempDir dir;
    spit(dir.work / "systems.json", SYSTEMS);
    spit(dir.work / "in.csv", POINTS);
    const Outcome with = run_args(dir, {"convert", "--systems", "systems.json", "--classic", "with",
                                        "--from", "wgs84", "in.csv", "-o", "with.csv"});
    const Outcome without = run_args(
        dir, {"convert", "--classic", "without", "--from", "wgs84", "in.csv", "-o", "without.csv"});
    ASSERT_EQ(with.status, 0) << with.err;
    ASSERT_EQ(without.status, 0) << without.err;
    for (const char* f : OUTPUT_FILES)
        EXPECT_EQ(slurp(dir.work / "with" / f), slurp(dir.work / "without" / f)) << f;
    EXPECT_NE(dir.file("with.csv").find("umbria-test_x"), std::string::npos);
}

// A fault: status 2, one line "FILE:LINE: reason" on standard error,
// nothing written, for every command.
TEST(UserSystems, AFaultyFileStopsEveryCommand) {
    TempDir dir;
    spit(dir.work / "in.csv", POINTS);
    spit(
        dir.work / "bad.json",
        "{\"systems\": [\n  {\"key\": \"x1\", \"projection\": \"cassini-soldner\",\n"
        "   \"datum\": \"bessel-pisa\", \"latitude\": \"42 0 0\", \"longitude\": \"0 0 0\"}\n]}\n");
    const std::vector<std::vector<std::string>> commands = {
        {"convert", "--systems", "bad.json", "--from", "wgs84", "in.csv", "-o", "out.csv"},
        {"systems", "--systems", "bad.json"},
        {"systems", "--systems", "bad.json", "--proj", "cat-siena"},
        {"fit", "--systems", "bad.json", "--from", "wgs84", "--to", "gb-west", "in.csv", "in.csv"},
        {"convert", "--systems", "missing.json", "--from", "wgs84", "in.csv", "-o", "out.csv"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const Outcome r = run_args(dir, args);
        if (args[0] == "fit" && r.err.find("was not expected") != std::string::npos)
            continue;  // built without fits
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        if (args[2] == "bad.json")
            EXPECT_EQ(r.err, "bad.json:3: unknown datum \"bessel-pisa\"\n");
        else
            EXPECT_NE(r.err.find("missing.json"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.work / "out.csv"));
    }
}

}  // namespace
}  // namespace griv_e2e

// griv convert on the text a user brings: every rejection says which field
// and why, a GIS export's columns found by their header names, Windows-1252
// text read as such, the output format taken from -o's name. Python's csv and
// json modules read the outputs back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

Outcome run_args(const TempDir& dir, std::vector<std::string> args,
                 const std::optional<std::string>& piped = std::nullopt) {
    return run_griv(dir, piped, nullptr, args);
}

// What `script` (Python, reading the files of dir.work) prints; its failure
// is the test's.
std::string python(const TempDir& dir, const std::string& script) {
    spit(dir.work / "check.py", script);
    const std::string cmd =
        "cd '" + dir.work.string() + "' && python3 check.py > check.txt 2> check.err";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(dir.work / "check.err");
    return slurp(dir.work / "check.txt");
}

// Every record read is converted or rejected, once: a quote left open is
// the error of its own line, the rows after it are read as usual.
TEST(ConvertText, EveryRowReadIsCountedOnce) {
    TempDir dir;
    std::string in = "code,lat,lon\n";
    const char* rows[] = {
        "P1,43.5,11.25",   "P2,43.6,11.3", "\"APERTA,43.5,11.25",
        "P3,43.7,11.4",    "P4,95,11",     "\"Q\"\"1\",43.5,11",
        "P5,43.5",         "P6,43.8,11.5", "\"x,y\",43.1,11",
        "P7,1.681.932,11", "P8,43.2,11.2", "P9,43.3,\"11.3",
        "P10,43.4,11.4",   "P11,abc,11",   "P12,43.5,11.5",
    };
    for (const char* r : rows) in += std::string(r) + "\n";
    const Outcome r = run_args(dir, {"convert", "--from", "wgs84", "--to", "wgs84"}, in);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "-:4:1: a quoted field is left open\n"
              "-:6:2: latitude beyond 90 degrees\n"
              "-:8:3: wrong number of fields: 2, expected 3 or 4\n"
              "-:11:2: latitude: not a number: thousands separators ('.' in 1.681.932): write it "
              "without them\n"
              "-:13:3: a quoted field is left open\n"
              "-:15:2: latitude: not a number\n"
              "griv: 9 rows converted, 6 rejected\n");
    EXPECT_EQ(r.out.find("APERTA"), std::string::npos);
    EXPECT_NE(r.out.find("P12,"), std::string::npos);
}

// A number a spreadsheet wrote with thousands separators names the
// coordinate it stands for, as the source system calls it.
TEST(ConvertText, ANumberThatIsNoneNamesItsCoordinate) {
    TempDir dir;
    const struct {
        const char* from;
        const char* row;
        const char* message;
    } cases[] = {
        {"gb-west", "P1,1.681.932,70,4800000\n",
         "-:1:2: east: not a number: thousands separators ('.' in 1.681.932): write it without "
         "them\n"},
        {"gb-west", "P1,1681932.70,4.800.000\n",
         "-:1:3: north: not a number: thousands separators ('.' in 4.800.000): write it without "
         "them\n"},
        {"gb-west", "P1;1.681.932,70;4800000\n",
         "-:1:2: east: not a number: thousands separators ('.' in 1.681.932,70): write it "
         "without them\n"},
        {"cat-siena", "P1,1.000.0,5000\n", "-:1:2: X: not a number\n"},
        {"cat-siena", "P1,1000,5.000.0\n", "-:1:3: Y: not a number\n"},
        {"wgs84", "P1,43.5,11.25.3\n", "-:1:3: longitude: not a number\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run_args(dir, {"convert", "--from", c.from, "--to", "wgs84"}, c.row);
        EXPECT_EQ(r.status, 1) << c.row;
        EXPECT_EQ(r.err, std::string(c.message) + "griv: 0 rows converted, 1 rejected\n") << c.row;
    }
}

// A QGIS export: X, Y first, then attributes; the coordinates, the height
// and the code are found by their names, and the choice is said.
TEST(ConvertText, ColumnsAreFoundByTheirHeaderNames) {
    TempDir dir;
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string input;
        std::string said;  // the line on standard error; empty: none
        std::vector<std::string> codes;
    } cases[] = {
        {"QGIS export of a grid",
         {"--from", "gb-west"},
         "X,Y,fid,tipo,quota,note\n1681932.7,4800000,7,pozzo,120,a\n1682000,4801000,8,croce,,b\n",
         "griv: -: columns taken from the header: east X (1), north Y (2), height quota (5), "
         "code fid (3)\n",
         {"7", "8"}},
        {"Italian names and a code column",
         {"--from", "gb-west"},
         "Nord;Est;Codice;Descrizione\n4800000;1681932,7;C1;chiesa\n",
         "griv: -: columns taken from the header: east Est (2), north Nord (1), code Codice (3)\n",
         {"C1"}},
        {"longitude and latitude without a code: rows numbered",
         {"--from", "wgs84"},
         "lon,lat,nome_luogo,pop\n11.25,43.5,Firenze,360000\n12.5,41.9,Roma,2700000\n",
         "griv: -: columns taken from the header: latitude lat (2), longitude lon (1); no code "
         "column: the rows are numbered\n",
         {"1", "2"}},
        {"with --lonlat the first coordinate is the longitude",
         {"--from", "wgs84", "--lonlat"},
         "id,x,y,a,b\nA,11.25,43.5,1,2\n",
         "griv: -: columns taken from the header: longitude x (2), latitude y (3), code id (1)\n",
         {"A"}},
        {"the first columns by their names: nothing said",
         {"--from", "wgs84"},
         "code,lat,lon,h,extra\nA,43.5,11.25,10,z\n",
         "",
         {"A"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = {"convert", "--to", "wgs84"};
        a.insert(a.end(), c.options.begin(), c.options.end());
        const Outcome r = run_args(dir, a, c.input);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err, c.said + "griv: " + std::to_string(c.codes.size()) +
                             " rows converted, 0 rejected\n")
            << c.what;
        std::vector<std::string> got;
        std::size_t at = r.out.find('\n');
        while (at != std::string::npos && at + 1 < r.out.size()) {
            got.push_back(r.out.substr(at + 1, r.out.find(',', at + 1) - at - 1));
            at = r.out.find('\n', at + 1);
        }
        EXPECT_EQ(got, c.codes) << c.what << "\n" << r.out;
    }
}

TEST(ConvertText, AHeaderWithoutKnownNamesPointsToColumns) {
    TempDir dir;
    const Outcome r = run_args(dir, {"convert", "--from", "gb-west", "--to", "wgs84"},
                               "a,b,c,d,e,f\n1681932.7,4800000,7,p,1,2\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "griv: -:1: the header has 6 fields and names no coordinates by a usual name: say "
              "which with --columns [code,]first,second[,height]; try 'griv convert --help'\n");
    EXPECT_EQ(r.out, "");
    // Told, it converts.
    const Outcome told =
        run_args(dir, {"convert", "--from", "gb-west", "--to", "wgs84", "--columns", "c,a,b"},
                 "a,b,c,d,e,f\n1681932.7,4800000,7,p,1,2\n");
    EXPECT_EQ(told.status, 0) << told.err;
}

// A header of the positional width (three or four fields) that does not name
// the coordinates is read by position, and that reading is said once, with
// the way to choose another; --columns says nothing more.
TEST(ConvertText, AHeaderOfThePositionalWidthWithoutKnownNamesIsReadByPositionAndSaid) {
    TempDir dir;
    const struct {
        const char* from;
        const char* text;
        const char* order;
        const char* columns;  // the same reading, chosen
    } cases[] = {
        {"gb-west", "code,coord_x,coord_y\nP1,1681932.7,4800000\nP2,1681000,4801000\n",
         "code, east, north", "1,2,3"},
        {"gb-west", "code,coord_x,coord_y,quota_m\nP1,1681932.7,4800000,7\n",
         "code, east, north, height", "1,2,3,4"},
        {"cat-siena", "pt,a,b\nP1,8420,-6310\n", "code, X, Y", "1,2,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome r = run_args(dir, {"convert", "--from", c.from, "--to", "wgs84"}, c.text);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string said = std::string("griv: -:1: the header does not name the coordinates "
                                             "by their usual names: its columns read by position as ") +
                                 c.order + " (--columns to choose)\n";
        EXPECT_EQ(r.err.find(said), 0u) << r.err;
        EXPECT_EQ(r.err.find(said, 1), std::string::npos) << "said once: " << r.err;
        const Outcome told = run_args(
            dir, {"convert", "--from", c.from, "--to", "wgs84", "--columns", c.columns}, c.text);
        EXPECT_EQ(told.status, 0) << told.err;
        EXPECT_EQ(told.err.find("by position"), std::string::npos) << told.err;
        EXPECT_EQ(told.out, r.out);
    }
}

// Text saved by a spreadsheet on Windows: read as Windows-1252, said once,
// and every output is UTF-8 (Python's json module reads the GeoJSON).
TEST(ConvertText, Windows1252TextBecomesUtf8) {
    TempDir dir;
    spit(dir.work / "in.csv",
         "code,lat,lon\n"
         "P1,43.5,11.25\n"
         "Pozzo Sant'Antonio \x96 via C\xe0 Nova,43.6,11.3\n"
         "\x80uro,43.7,11.4\n");
    const Outcome r = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "wgs84", "in.csv", "-o", "out.geojson"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "griv: in.csv:3: not UTF-8: read as Windows-1252 (--encoding to say which)\n"
              "griv: 3 rows converted, 0 rejected\n");
    EXPECT_EQ(python(dir,
                     "import json\n"
                     "d = json.load(open('out.geojson', encoding='utf-8'))\n"
                     "for f in d['features']: print(ascii(f['properties']['code']))\n"),
              "'P1'\n\"Pozzo Sant'Antonio \\u2013 via C\\xe0 Nova\"\n'\\u20acuro'\n");

    // Said: Latin-1 keeps 0x96 a control character; UTF-8 rejects the rows.
    const Outcome latin = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "wgs84", "--encoding", "latin-1", "in.csv"});
    EXPECT_EQ(latin.status, 0);
    EXPECT_NE(latin.out.find("Sant'Antonio \xC2\x96 via C\xC3\xA0 Nova"), std::string::npos);
    const Outcome strict = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "wgs84", "--encoding", "UTF-8", "in.csv"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err,
              "in.csv:3:1: not UTF-8: byte 20 of the line (--encoding)\n"
              "in.csv:4:1: not UTF-8: byte 1 of the line (--encoding)\n"
              "griv: 1 rows converted, 2 rejected\n");
    const Outcome bad =
        run_args(dir, {"convert", "--from", "wgs84", "--encoding", "ebcdic", "in.csv"});
    EXPECT_EQ(bad.status, 2);
}

// The format: --format in any case, else -o's extension, else CSV; a
// decimal-comma CSV starts with the byte order mark.
TEST(ConvertText, TheFormatFollowsTheOutputName) {
    TempDir dir;
    const std::string in = "P1,43.5,11.25\n";
    const struct {
        std::vector<std::string> options;
        const char* file;
        const char* starts;
    } cases[] = {
        {{"-o", "punti.geojson"}, "punti.geojson", "{\"type\":\"FeatureCollection\""},
        {{"-o", "PUNTI.JSON"}, "PUNTI.JSON", "{\"type\":\"FeatureCollection\""},
        {{"-o", "p.geojson", "--format", "CSV"}, "p.geojson", "code,wgs84_lat"},
        {{"-o", "p.csv", "--format", "GeoJSON"}, "p.csv", "{\"type\":\"FeatureCollection\""},
        {{"-o", "p.txt"}, "p.txt", "code,wgs84_lat"},
        {{"-o", "p.csv", "--decimal-comma"},
         "p.csv",
         "\xEF\xBB\xBF"
         "code;wgs84_lat"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = {"convert", "--from", "wgs84", "--to", "wgs84"};
        a.insert(a.end(), c.options.begin(), c.options.end());
        const Outcome r = run_args(dir, a, in);
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_EQ(dir.file(c.file).rfind(c.starts, 0), 0u) << c.file << "\n" << dir.file(c.file);
    }
    EXPECT_EQ(python(dir,
                     "import csv, json\n"
                     "print(len(json.load(open('punti.geojson'))['features']))\n"
                     "rows = list(csv.reader(open('p.csv', encoding='utf-8-sig'), delimiter=';'))\n"
                     "print(rows[0][0], rows[1][1])\n"),
              "1\ncode 43,500000000\n");
    const Outcome bad = run_args(dir, {"convert", "--from", "wgs84", "--format", "kmz"}, in);
    EXPECT_EQ(bad.status, 2);
}

// The input's other columns ride along: after the code (under its own
// name), before the converted columns, or as GeoJSON properties; Python's
// csv and json modules read them back.
TEST(ConvertText, TheInputsColumnsAreKept) {
    TempDir dir;
    spit(dir.work / "in.csv",
         "X,Y,fid,tipo,quota,note\n"
         "1681932.7,4800000,7,\"pozzo, nuovo\",120,\"a \"\"b\"\"\"\n"
         "1682000,4801000,8,croce,,\n");
    const struct {
        std::vector<std::string> options;
        const char* out;
        const char* read;  // what check.py prints of it: names, first row, second row
    } cases[] = {
        {{},
         "all.csv",
         "['fid', 'tipo', 'note', 'wgs84_lat'] ['7', 'pozzo, nuovo', 'a \"b\"'] ['8', 'croce', "
         "'']"},
        {{"--keep", "none"}, "none.csv", "['code', 'wgs84_lat'] ['7'] ['8']"},
        {{"--keep", "NOTE,4"},
         "list.csv",
         "['fid', 'note', 'tipo', 'wgs84_lat'] ['7', 'a \"b\"', 'pozzo, nuovo'] ['8', '', "
         "'croce']"},
        {{"--keep", "all"},
         "all.geojson",
         "['fid', 'tipo', 'note', 'wgs84_lat'] ['7', 'pozzo, nuovo', 'a \"b\"'] ['8', 'croce', "
         "'']"},
    };
    std::string names, want;
    for (const auto& c : cases) {
        std::vector<std::string> a = {"convert", "--from", "gb-west", "--to",
                                      "wgs84",   "in.csv", "-o",      c.out};
        a.insert(a.end(), c.options.begin(), c.options.end());
        const Outcome r = run_args(dir, a);
        EXPECT_EQ(r.status, 0) << c.out << r.err;
        names += std::string("'") + c.out + "',";
        want += std::string(c.read) + "\n";
    }
    // The code and kept columns, and the first converted column's name.
    EXPECT_EQ(python(dir,
                     "import csv, json\n"
                     "for name in [" +
                         names +
                         "]:\n"
                         "    if name.endswith('.geojson'):\n"
                         "        f = json.load(open(name))['features']\n"
                         "        rows = [list(f[0]['properties'])]\n"
                         "        rows += [[str(v) for v in x['properties'].values()] for x in f]\n"
                         "    else:\n"
                         "        rows = list(csv.reader(open(name, newline='')))\n"
                         "    assert len(rows) == 3, rows\n"
                         "    n = len(rows[0]) - 3\n"
                         "    print(rows[0][:n + 1], rows[1][:n], rows[2][:n])\n"),
              want);
    const Outcome missing = run_args(
        dir, {"convert", "--from", "gb-west", "--to", "wgs84", "in.csv", "--keep", "colore"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no column named \"colore\""), std::string::npos) << missing.err;
}

// A kept column may not take a name the output already has: GeoJSON keys
// stay unique (Python's json module checks every object's pairs).
TEST(ConvertText, AKeptColumnNeverRepeatsAName) {
    TempDir dir;
    spit(dir.work / "in.csv", "id,lat,lon,wgs84_lat,note,note,id\nA,43.5,11.25,1,x,y,B\n");
    const Outcome r = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "wgs84,wgs84", "in.csv", "-o", "out.geojson"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "griv: in.csv: columns taken from the header: latitude lat (2), longitude lon (3), "
              "code id (1)\n"
              "griv: in.csv: not kept, the output has columns of these names: wgs84_lat, note, id\n"
              "griv: 1 rows converted, 0 rejected\n");
    EXPECT_EQ(python(dir,
                     "import json\n"
                     "def unique(pairs):\n"
                     "    keys = [k for k, v in pairs]\n"
                     "    assert len(keys) == len(set(keys)), keys\n"
                     "    return dict(pairs)\n"
                     "d = json.load(open('out.geojson'), object_pairs_hook=unique)\n"
                     "print(list(d['features'][0]['properties'].items())[:3])\n"),
              "[('id', 'A'), ('note', 'x'), ('wgs84_lat', 43.5)]\n");
}

// A header name may hold any bytes: as a GeoJSON key its quotes, backslashes
// and control characters are escaped (Python's strict json module reads it).
TEST(ConvertText, HeaderNamesBecomeValidJsonKeys) {
    TempDir dir;
    spit(dir.work / "in.csv", std::string("id,lat,lon,\"t\tq\"\"b\\\x01\"\nA,43.5,11.25,x\n"));
    const Outcome r = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "wgs84", "in.csv", "-o", "out.geojson"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(python(dir,
                     "import json\n"
                     "d = json.load(open('out.geojson'))\n"
                     "print(repr(list(d['features'][0]['properties'])[1]))\n"),
              "'t\\tq\"b\\\\\\x01'\n");
}

}  // namespace
}  // namespace griv_e2e

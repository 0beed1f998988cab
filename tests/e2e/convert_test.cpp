// griv convert, griv systems, --help and --version run as the real program
// on the fixtures in tests/fixtures/cli; values checked against the library,
// Python's csv module, ogrinfo and GeographicLib's MGRS.
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"

namespace griv_e2e {
namespace {

// Arguments and expected messages both build their paths from this one, so a file name echoed in a
// rejection can be compared as an exact string.
const fs::path CLI = fs::path(GRIV_FIXTURES) / "cli";

// Leaving `piped` out means the test supplies no input text, which is not the same as passing an
// empty string. Tests that name a file leave it out, those that read standard input pass the text.
Outcome run_args(const TempDir& dir, std::vector<std::string> args,
                 const std::optional<std::string>& piped = std::nullopt) {
    return run_griv(dir, piped, nullptr, args);
}

std::string fixture(const char* name) { return (CLI / name).string(); }

// Cuts at each separator and keeps empty fields, so "1,43.5," gives three parts and an empty
// string gives one empty part. The result therefore has at least one element, and callers may take
// [0]. `sep` must not be empty, or `start` would stop advancing. Quotes mean nothing here: a
// quoted comma is cut like any other, so use it on plain fields.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        // On the last piece `p` is npos and the count is far too large; substr clamps it to the
        // end of the string.
        out.push_back(s.substr(start, p - start));
        if (p == std::string::npos) return out;
        start = p + sep.size();
    }
}

// Gives the same lines for LF and CRLF text: "a\r\nb\r\n" becomes "a", "b". Size checks on the
// result count the header line too.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out = split(s, "\n");
    // A final newline leaves one empty piece after it, which is no line. Just that one is dropped,
    // so an extra blank line at the end of an output still counts and fails a size check.
    if (!out.empty() && out.back().empty()) out.pop_back();
    for (std::string& l : out)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return out;
}

// The order of directory_iterator is unspecified, so use the result for its size or emptiness, or
// sort it first. Temporary files left behind by a run are listed as well.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// Every input form of the same three points gives the same output, byte for
// byte, as the plain comma file.
struct Form {
    // Bare name under the fixture directory; the test passes it through fixture().
    const char* file;
    // Goes between the common arguments and the file name, so an empty list leaves delimiter,
    // header and columns to be detected.
    std::vector<std::string> options;
};

TEST(Convert, EveryInputFormReadsTheSamePoints) {
    TempDir dir;
    // The points are compared, not the names the inputs give their columns.
    const std::vector<std::string> base = {"convert", "--from", "wgs84", "--to",
                                           "wgs84,utm33-wgs84,gb-west,cat-siena", "--keep",
                                           "none"};
    // Copies `base` on each call, so the options of one form do not carry over to the next.
    auto run = [&](const Form& f) {
        std::vector<std::string> a = base;
        a.insert(a.end(), f.options.begin(), f.options.end());
        a.push_back(fixture(f.file));
        return run_args(dir, a);
    };
    // Everything below is compared with this run, so it is asserted first: a broken reference
    // would make each later comparison meaningless. Four lines are the header and three points.
    const Outcome ref = run({"points.csv", {}});
    ASSERT_EQ(ref.status, 0) << ref.err;
    ASSERT_EQ(lines_of(ref.out).size(), 4u);
    // Several files come twice, once detected and once with the reading spelled out, and both must
    // agree. The column lists do the same by name and by number: in shuffled.csv
    // "name,lat,lon,quota" is "3,4,2,1", in lonlat.csv "name,X,Y,quota" is "3,1,2,4".
    const Form forms[] = {
        {"semicolon_decimal_comma.csv", {}},
        {"semicolon_decimal_comma.csv", {"--delimiter", "semicolon"}},
        {"tab.tsv", {}},
        {"blanks.txt", {}},
        {"blanks.txt", {"--delimiter", "blanks", "--no-header"}},
        {"bom_crlf_comments.csv", {}},
        {"quoted.csv", {}},
        {"dms.csv", {"--angles", "dms"}},
        {"packed.csv", {"--angles", "packed"}},
        {"lonlat.csv", {"--lonlat", "--columns", "name,X,Y,quota"}},
        {"lonlat.csv", {"--lonlat", "--columns", "3,1,2,4", "--header"}},
        {"shuffled.csv", {"--columns", "name,lat,lon,quota"}},
        {"shuffled.csv", {"--columns", "3,4,2,1"}},
    };
    for (const Form& f : forms) {
        // Standard error is compared whole below, so an additional notice about the header or the
        // columns fails the form even when the points are right.
        const Outcome r = run(f);
        EXPECT_EQ(r.status, 0) << f.file << "\n" << r.err;
        EXPECT_EQ(r.out, ref.out) << f.file;
        // utm33-wgs84 west of 12 E and cat-siena 150 km away: outside their areas.
        EXPECT_EQ(r.err,
                  "griv: 3 rows converted, 0 rejected; 3 target values outside their system's "
                  "area\n")
            << f.file;
    }
    // Standard input, "-" or absent.
    for (std::vector<std::string> tail :
         {std::vector<std::string>{"-"}, std::vector<std::string>{}}) {
        std::vector<std::string> a = base;
        a.insert(a.end(), tail.begin(), tail.end());
        // The piped text is the content of the reference file itself, so the output must match the
        // run that opened it by name.
        const Outcome r = run_args(dir, a, slurp(CLI / "points.csv"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ref.out);
    }
    // No run here has -o, so nothing may appear in the working directory.
    EXPECT_TRUE(files_in(dir.work).empty());
}

// Formats the library's own results with the expected number of decimals and compares text with
// text, so the digits, the rounding and the column order are all held.
TEST(Convert, ValuesAgreeWithTheLibraryToThePrintedPrecision) {
    TempDir dir;
    const Outcome r = run_args(
        dir, {"convert", "--from", "wgs84", "--to",
              "wgs84,roma40-mm,gb-east,utm32-ed50,cat-roma,mgrs-wgs84", fixture("points.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 4u);
    // The column numbers used below follow this header: 0 is the code, 1-3 wgs84, 4-6 roma40-mm,
    // 7-11 gb-east, 12-16 utm32-ed50, 17-19 cat-roma and 20 the MGRS reference, 21 in all.
    EXPECT_EQ(rows[0],
              "code,wgs84_lat,wgs84_lon,wgs84_h,roma40-mm_lat,roma40-mm_lon,roma40-mm_h,gb-east_e,"
              "gb-east_n,gb-east_h,gb-east_conv,gb-east_k,utm32-ed50_e,utm32-ed50_n,utm32-ed50_h,"
              "utm32-ed50_conv,utm32-ed50_k,cat-roma_x,cat-roma_y,cat-roma_h,mgrs-wgs84");
    const griv::SystemId wgs = *griv::find_system("wgs84");
    // These repeat the rows of points.csv in their order, as latitude, longitude, height. A change
    // to the fixture has to be made here too.
    const griv::Coordinates in[] = {{43.5, 11.25, 100}, {42.76, 12.5, 0}, {43.125, 10.375, 250.5}};
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::string> f = split(rows[static_cast<std::size_t>(i) + 1], ",");
        // Asserted, not expected, because the checks below index up to column 20.
        ASSERT_EQ(f.size(), 21u);
        const char* codes[] = {"P1", "P2", "P3"};
        EXPECT_EQ(f[0], codes[i]);
        // One call converts to all systems; a system's result is found at the `index` of its id.
        const auto all = griv::convert_all(wgs, in[i]);
        // `what` picks the value: 0 and 1 the two coordinates, 2 the height, 3 the convergence,
        // anything else the scale. `col` is the field in the CSV row.
        auto expect = [&](const char* key, int what, std::size_t col, int decimals) {
            const griv::Result& res = all[griv::find_system(key)->index];
            const double v = what == 0   ? res.coord.c1
                             : what == 1 ? res.coord.c2
                             : what == 2 ? res.coord.h
                             : what == 3 ? res.convergence
                                         : res.scale;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
            EXPECT_EQ(f[col], buf) << key << " column " << col;
        };
        // Latitudes, longitudes, convergence and scale are printed with 9 decimals, grid
        // coordinates and heights with 4.
        expect("wgs84", 0, 1, 9);
        expect("wgs84", 1, 2, 9);
        expect("wgs84", 2, 3, 4);
        expect("roma40-mm", 0, 4, 9);
        expect("roma40-mm", 1, 5, 9);
        expect("roma40-mm", 2, 6, 4);
        expect("gb-east", 0, 7, 4);
        expect("gb-east", 1, 8, 4);
        expect("gb-east", 2, 9, 4);
        expect("gb-east", 3, 10, 9);
        expect("gb-east", 4, 11, 9);
        expect("utm32-ed50", 0, 12, 4);
        expect("utm32-ed50", 1, 13, 4);
        expect("utm32-ed50", 2, 14, 4);
        expect("cat-roma", 0, 17, 4);
        expect("cat-roma", 1, 18, 4);
        expect("cat-roma", 2, 19, 4);
        // A reference is text kept in its own member, so it is compared directly and not through
        // `expect`.
        EXPECT_EQ(f[20], all[griv::find_system("mgrs-wgs84")->index].mgrs);
    }
}

// Python's csv module reads the file back (every system, quoted codes,
// decimal comma) and the numbers agree with the library to the printed
// precision.
TEST(Convert, PythonCsvReadsTheOutputBack) {
    TempDir dir;
    // The first code holds a comma and doubled quotes, so the output must quote it again to stay
    // one field; the second is 300 characters long.
    spit(dir.work / "in.csv", "code,lat,lon,h\n\"A, \"\"first\"\"\",43.5,11.25,100\n" +
                                  std::string(300, 'L') + ",42.76,12.5,0\n");
    // Prints one "name, tab, value" line per field. Numbers go through float and repr, whose text
    // reads back as the same double, so std::stod below loses nothing. Codes, references and empty
    // fields are printed as they are. The utf-8-sig codec skips a byte order mark if there is one,
    // as in decimal-comma output.
    spit(dir.work / "read.py",
         "import csv, sys\n"
         "delim = sys.argv[2]\n"
         "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
         "    for row in csv.DictReader(f, delimiter=delim):\n"
         "        for k, v in row.items():\n"
         "            if k == 'code' or k.startswith('mgrs') or v == '':\n"
         "                print(k + '\\t' + v)\n"
         "            else:\n"
         "                print(k + '\\t' + repr(float(v.replace(',', '.'))))\n");
    for (const bool comma : {false, true}) {
        std::vector<std::string> a = {"convert", "--from", "wgs84", "in.csv", "-o", "out.csv"};
        // This also changes the delimiter to a semicolon, since the comma is now inside the
        // numbers; read.py is told so below.
        if (comma) a.push_back("--decimal-comma");
        const Outcome r = run_args(dir, a);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string cmd = "cd '" + dir.work.string() + "' && python3 read.py out.csv '" +
                                (comma ? ";" : ",") + "' > py.txt";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::vector<std::string> lines = lines_of(slurp(dir.work / "py.txt"));
        const griv::SystemId wgs = *griv::find_system("wgs84");
        const griv::Coordinates in[] = {{43.5, 11.25, 100}, {42.76, 12.5, 0}};
        // DictReader gives both rows the same keys, so half of the printed lines belong to each
        // row and line row * per_row is that row's code.
        const std::size_t per_row = lines.size() / 2;
        // Without --to the output covers every system. The bound also keeps the loops below from
        // passing on an empty or nearly empty listing.
        ASSERT_GT(per_row, 40u);
        for (std::size_t row = 0; row < 2; ++row) {
            const auto all = griv::convert_all(wgs, in[row]);
            EXPECT_EQ(lines[row * per_row],
                      row == 0 ? "code\tA, \"first\"" : "code\t" + std::string(300, 'L'));
            for (std::size_t k = 1; k < per_row; ++k) {
                const std::vector<std::string> kv = split(lines[row * per_row + k], "\t");
                ASSERT_EQ(kv.size(), 2u);
                const std::string& name = kv[0];
                // The part after the last underscore names the value and the rest is the system
                // key: "utm32-ed50_e" gives "utm32-ed50" and "e". An MGRS column such as
                // "mgrs-wgs84" has no underscore, so the whole name is the key and the suffix
                // stays empty.
                const std::size_t us = name.rfind('_');
                const std::string key = us == std::string::npos ? name : name.substr(0, us);
                const std::string suffix = us == std::string::npos ? "" : name.substr(us + 1);
                const auto id = griv::find_system(key);
                // Asserted because `id` is dereferenced next; a column named after no known system
                // stops the test here.
                ASSERT_TRUE(id) << name;
                const griv::Result& res = all[id->index];
                if (suffix.empty()) {
                    EXPECT_EQ(kv[1], res.mgrs);
                    continue;
                }
                // std::stod throws on an empty field, so each of these columns must hold a number.
                // Both input rows give a height.
                const double got = std::stod(kv[1]);
                // A suffix that no branch below names leaves `want` at 0, so a new kind of column
                // needs its own branch here.
                double want = 0, half = 0;
                const bool geo = griv::info(*id).kind == griv::Kind::Geographic;
                if (suffix == "lat" || suffix == "x" || suffix == "e")
                    want = res.coord.c1;
                else if (suffix == "lon" || suffix == "y" || suffix == "n")
                    want = res.coord.c2;
                else if (suffix == "h")
                    want = res.coord.h;
                else if (suffix == "conv")
                    want = res.convergence;
                else if (suffix == "k")
                    want = res.scale;
                // Half a unit of the last printed digit: 0.5e-9 for values with 9 decimals, 0.5e-4
                // for those with 4. The height of a geographic system is a length, so wgs84_h
                // takes the coarser bound although `geo` is true.
                half =
                    (geo && suffix != "h") || suffix == "conv" || suffix == "k" ? 0.5e-9 : 0.5e-4;
                // The small factor leaves room for binary rounding when the printed value lies
                // exactly half a unit away.
                EXPECT_NEAR(got, want, half * 1.0000001) << name;
            }
        }
    }
}

// Uses the file with bad rows on purpose: the status is 1 because rows were rejected, yet the
// GeoJSON must be complete and readable with the three good ones.
TEST(Convert, GeoJsonOpensInOgrinfoWithEveryFeature) {
    TempDir dir;
    const Outcome r =
        run_args(dir, {"convert", "--from", "wgs84", "--to", "utm33-wgs84,mgrs-wgs84", "--format",
                       "geojson", fixture("bad.csv"), "-o", "out.geojson"});
    ASSERT_EQ(r.status, 1) << r.err;
    // The summary (-so) gives the feature count and the field types. Its text goes to dir.root,
    // outside the working directory, and includes standard error so that a failure can be shown.
    const std::string cmd = "ogrinfo -ro -al -so '" + (dir.work / "out.geojson").string() +
                            "' > '" + (dir.root / "so.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir.root / "so.txt");
    const std::string so = slurp(dir.root / "so.txt");
    EXPECT_NE(so.find("Feature Count: 3"), std::string::npos) << so;
    EXPECT_NE(so.find("utm33-wgs84_e: Real"), std::string::npos) << so;
    EXPECT_NE(so.find("mgrs-wgs84: String"), std::string::npos) << so;
    // Without -so ogrinfo lists each feature, which shows the geometry and the property values.
    const std::string all = "ogrinfo -ro -al '" + (dir.work / "out.geojson").string() + "' > '" +
                            (dir.root / "al.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(all.c_str()), 0);
    const std::string al = slurp(dir.root / "al.txt");
    // GeoJSON puts longitude first, so the row with latitude 43.5 and longitude 11.25 must read
    // "11.25 43.5".
    EXPECT_NE(al.find("POINT Z (11.25 43.5 100)"), std::string::npos) << al;
    EXPECT_NE(al.find("POINT Z (11.4 43.7 0)"), std::string::npos) << al;
    EXPECT_NE(al.find("code (String) = G2"), std::string::npos) << al;
}

// Each kind of bad row is named FILE:LINE:COLUMN, left out, and its
// neighbours come out as if it were not there.
struct BadCase {
    const char* file;
    std::vector<std::string> options;
    // Codes of the rows that must survive, in output order.
    std::vector<std::string> good;
    std::vector<std::string> messages;  // after "FILE:"
};

// Checks each case in two steps: the messages and the count on standard error, then each surviving
// row against the same row converted alone under the same header.
TEST(Convert, EveryBadRowIsNamedAndLeftOut) {
    TempDir dir;
    // Messages start with line and field, both counted from 1. For a wrong number of fields the
    // position is the first one missing or in excess: with 3 or 4 expected, a row of 2 is reported
    // at 3 and a row of 5 at 5.
    const BadCase cases[] = {
        {"bad.csv",
         {"--from", "wgs84"},
         {"G1", "G2", "G3"},
         {"3:3: wrong number of fields: 2, expected 3 or 4",
          "5:5: wrong number of fields: 5, expected 3 or 4", "6:3: longitude: not a number",
          "7:2: latitude beyond 90 degrees", "8:3: longitude beyond 180 degrees",
          "9:2: latitude: not a finite number", "10:3: longitude: not a finite number",
          "11:2: latitude: not a finite number", "12:4: height: not a number"}},
        {"bad_dms.csv",
         {"--from", "wgs84", "--angles", "dms"},
         {"G1", "G2"},
         {"3:2: latitude: minutes or seconds of 60 or more",
          "4:2: latitude: minutes or seconds of 60 or more",
          "5:2: latitude: hemisphere E does not fit this coordinate",
          "6:3: longitude: hemisphere N does not fit this coordinate",
          "7:2: latitude: both a sign and a hemisphere"}},
        {"bad_packed.csv",
         {"--from", "wgs84", "--angles", "packed"},
         {"G1", "G2"},
         {"3:2: latitude: minutes or seconds of 60 or more",
          "4:2: latitude: minutes or seconds of 60 or more"}},
        {"bad_mgrs.csv",
         {"--from", "mgrs-wgs84"},
         {"G1", "G2"},
         {"3:2: unusable MGRS reference: an odd number of digits (9)",
          "4:2: unusable MGRS reference: zone 99 outside 31-60",
          "5:2: unusable MGRS reference: empty"}},
        {"bad_quote.csv", {"--from", "wgs84"}, {"G1"}, {"3:1: a quoted field is left open"}},
        // A quoted decimal comma is read where the comma delimits ("43,6");
        // a quoted field with two commas is no number.
        {"bad_comma.csv", {"--from", "wgs84"}, {"G1", "G2"}, {"3:2: latitude: not a number"}},
    };
    for (const BadCase& c : cases) {
        std::vector<std::string> a = {"convert", "--to", "wgs84,gb-west"};
        a.insert(a.end(), c.options.begin(), c.options.end());
        // The file name must stay the last argument: the single-row runs below copy all but the
        // last and put "-" in its place.
        a.push_back(fixture(c.file));
        const Outcome r = run_args(dir, a);
        EXPECT_EQ(r.status, 1) << c.file;
        std::string want;
        for (const std::string& m : c.messages) want += fixture(c.file) + ":" + m + "\n";
        // The wanted text ends without a newline because a count of values outside their area may
        // follow on the same line; hence the comparison of a prefix only.
        want += "griv: " + std::to_string(c.good.size()) + " rows converted, " +
                std::to_string(c.messages.size()) + " rejected";
        // gb-west values east of 12 E are counted after the summary.
        EXPECT_EQ(r.err.substr(0, want.size()), want) << c.file;
        const std::vector<std::string> rows = lines_of(r.out);
        ASSERT_EQ(rows.size(), c.good.size() + 1) << c.file;
        for (std::size_t i = 0; i < c.good.size(); ++i) {
            EXPECT_EQ(split(rows[i + 1], ",")[0], c.good[i]) << c.file;
            // The same row converted on its own.
            std::vector<std::string> b(a.begin(), a.end() - 1);
            b.emplace_back("-");
            // The first line of the fixture goes along as the header, so the single row is read
            // with the same columns as in the full file.
            std::string one = lines_of(slurp(CLI / c.file))[0];
            one += '\n';
            // The comma after the code keeps "G1" from also matching a code such as "G10".
            for (const std::string& l : lines_of(slurp(CLI / c.file)))
                if (l.rfind(c.good[i] + ",", 0) == 0) one += l + "\n";
            const Outcome single = run_args(dir, b, one);
            EXPECT_EQ(single.status, 0) << single.err;
            // at(1) throws if the single run printed no data row, where [1] would read past the
            // end.
            EXPECT_EQ(lines_of(single.out).at(1), rows[i + 1]) << c.file;
        }
    }
}

TEST(Convert, RowsWithoutCodeAreNumberedCountingRejectedRows) {
    TempDir dir;
    // The second row has no numeric longitude and is rejected, but it still uses up number 2: the
    // third row must come out as 3.
    spit(dir.work / "in.csv", "43.5,11.25\n43.5,x\n43.6,11.3\n");
    const Outcome r =
        run_args(dir, {"convert", "--from", "G", "--to", "wgs84", "--columns", "1,2", "in.csv"});
    EXPECT_EQ(r.status, 1);
    // Output lines end in CRLF, and the height stays empty, not 0, because the input has none.
    EXPECT_EQ(r.out,
              "code,wgs84_lat,wgs84_lon,wgs84_h\r\n1,43.500000000,11.250000000,\r\n"
              "3,43.600000000,11.300000000,\r\n");
    EXPECT_EQ(r.err, "in.csv:2:2: longitude: not a number\ngriv: 2 rows converted, 1 rejected\n");
    // A "-" in the place of the code column says there is none, which must number the rows just as
    // leaving it out does.
    const Outcome s = run_args(
        dir, {"convert", "--from", "wgs84", "--to", "wgs84", "--columns", "-,1,2"}, "43.5,11.25\n");
    EXPECT_EQ(lines_of(s.out).at(1), "1,43.500000000,11.250000000,");
    // A header forced off is a bad row; forced on drops a numeric first row.
    const Outcome n = run_args(dir, {"convert", "--from", "wgs84", "--to", "wgs84", "--no-header"},
                               "c,lat,lon\nP,43.5,11.25\n");
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.err, "-:1:2: latitude: not a number\ngriv: 1 rows converted, 1 rejected\n");
    // "Q,1,2" would pass for a point, but --header makes it the header. The two output lines are
    // the new header and P.
    const Outcome h = run_args(dir, {"convert", "--from", "wgs84", "--to", "wgs84", "--header"},
                               "Q,1,2\nP,43.5,11.25\n");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(lines_of(h.out).size(), 2u);
}

TEST(Convert, DecimalCommaOutputAndMgrsDigits) {
    TempDir dir;
    const Outcome r =
        run_args(dir, {"convert", "--from", "mgrs-wgs84", "--to", "wgs84,mgrs-wgs84,utm33-wgs84",
                       "--decimal-comma", "--mgrs-digits", "3", fixture("mgrs.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 5u);
    // The literal is broken after the byte order mark because a hex escape takes in all hex digits
    // that follow: the "c" of "code" would become part of \xBF.
    EXPECT_EQ(rows[0],
              "\xEF\xBB\xBF"
              "code;wgs84_lat;wgs84_lon;wgs84_h;mgrs-wgs84;utm33-wgs84_e;utm33-wgs84_n;utm33-wgs84_"
              "h;utm33-wgs84_conv;utm33-wgs84_k");
    // 1 m, 10 km and blanked references: the south-west corner of the square.
    const griv::SystemId m = *griv::find_system("mgrs-wgs84");
    // These repeat the references of mgrs.csv in row order, blanks and lower case included.
    const char* refs[] = {"33TUJ4172336061", "33TUJ43", "33 tuj 41723 36061", "32TPP8532941124"};
    // Digits are cut, not rounded, so the reference still names a square that holds the point:
    // 41723 36061 becomes 417 360, where rounding would give 361. A shorter reference is filled
    // with zeros: 4 and 3 become 400 and 300.
    const char* cut[] = {"33TUJ417360", "33TUJ400300", "33TUJ417360", "32TPP853411"};
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> f = split(rows[static_cast<std::size_t>(i) + 1], ";");
        const griv::Coordinates c = griv::from_mgrs(refs[i], m);
        char lat[64];
        std::snprintf(lat, sizeof lat, "%.9f", c.c1);
        std::string want = lat;
        // "%.9f" prints a single point, so replacing the first one gives the decimal-comma text.
        want[want.find('.')] = ',';
        EXPECT_EQ(f[1], want);
        EXPECT_EQ(f[4], cut[i]);
    }
}

// A system named several times, by key, menu letter or EPSG code, shows its
// columns once, where it is first named; in CSV and GeoJSON alike.
TEST(Convert, ASystemNamedTwiceShowsItsColumnsOnce) {
    TempDir dir;
    const std::string once = "gb-west,wgs84";
    for (const char* format : {"csv", "geojson"}) {
        // gb-west, B and EPSG:3003 are one system, and so are wgs84 and G; the list must act like
        // `once`.
        const Outcome twice = run_args(dir, {"convert", "--from", "wgs84", "--format", format, "--to",
                                             "gb-west,B,EPSG:3003,wgs84,G", fixture("points.csv")});
        const Outcome plain = run_args(
            dir, {"convert", "--from", "wgs84", "--format", format, "--to", once, fixture("points.csv")});
        ASSERT_EQ(twice.status, 0) << twice.err;
        EXPECT_EQ(twice.out, plain.out) << format;
        // The messages must match too, so a repeated system may not have its values outside the
        // area counted twice.
        EXPECT_EQ(twice.err, plain.err) << format;
    }
    const Outcome csv =
        run_args(dir, {"convert", "--from", "wgs84", "--to", "B,gb-west", fixture("points.csv")});
    // The system is named first by its letter, but the columns still carry its key.
    EXPECT_EQ(lines_of(csv.out).at(0), "code,gb-west_e,gb-west_n,gb-west_h,gb-west_conv,gb-west_k");
}

TEST(Convert, StrictStopsAndLeavesNoFileAndAnOldFileSurvivesFailures) {
    TempDir dir;
    // The old content stands for a user's earlier result; each failing run below must leave it as
    // it is.
    spit(dir.work / "out.csv", "OLD\n");
    // The cases run in the order of `status` below: a rejected row under --strict gives 1, while a
    // missing input, an unknown system and an unknown column give 2. The first entry is used again
    // further down and must stay the --strict one.
    const std::vector<std::vector<std::string>> failing = {
        {"convert", "--from", "wgs84", "--strict", fixture("bad.csv"), "-o", "out.csv"},
        {"convert", "--from", "wgs84", "missing.csv", "-o", "out.csv"},
        {"convert", "--from", "nowhere", fixture("points.csv"), "-o", "out.csv"},
        {"convert", "--from", "wgs84", "--columns", "id,nolat,lon", fixture("points.csv"), "-o",
         "out.csv"},
    };
    const int status[] = {1, 2, 2, 2};
    for (std::size_t i = 0; i < failing.size(); ++i) {
        const Outcome r = run_args(dir, failing[i]);
        EXPECT_EQ(r.status, status[i]) << i << r.err;
        EXPECT_EQ(dir.file("out.csv"), "OLD\n") << i;
        // A count of 1 shows that no partial or temporary file was left beside out.csv.
        EXPECT_EQ(files_in(dir.work).size(), 1u) << i;
    }
    const Outcome strict = run_args(dir, failing[0]);
    EXPECT_EQ(strict.err,
              fixture("bad.csv") +
                  ":3:3: wrong number of fields: 2, expected 3 or 4\n"
                  "griv: stopped at the first rejected row (--strict): 1 converted, 1 rejected\n");
    // With no old file in the way, a failed run must not create one either.
    fs::remove(dir.work / "out.csv");
    EXPECT_EQ(run_args(dir, failing[0]).status, 1);
    EXPECT_TRUE(files_in(dir.work).empty());
    // Success replaces it whole.
    const Outcome ok = run_args(dir, {"convert", "--from", "wgs84", "--to", "wgs84",
                                      fixture("points.csv"), "-o", "out.csv"});
    EXPECT_EQ(ok.status, 0);
    // With -o the rows go to the file and standard output stays empty.
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(lines_of(dir.file("out.csv")).size(), 4u);
    EXPECT_EQ(files_in(dir.work).size(), 1u);
}

TEST(CommandLine, HelpVersionAndUsageErrorsTouchNoFile) {
    TempDir dir;
    // `out_has` and `err_has` are substrings to look for; an empty one is found in any text and so
    // checks nothing.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out_has;
        const char* err_has;
    };
    // The table keeps a pointer from version.c_str(), so this string must outlive `cases` and stay
    // unchanged.
    const std::string version = "griv " + std::string(griv::version()) + "\n";
    const Case cases[] = {
        {{"--help"}, 0, "convert", ""},
        {{"-h"}, 0, "systems", ""},
        {{"convert", "--help"}, 0, "--from", ""},
        {{"--version"}, 0, version.c_str(), ""},
        {{"systems"}, 0, "utm33-wgs84      EPSG:32633      I      grid", ""},
        {{"systems"}, 0, "rdn2008-utm32    EPSG:6707,7791  -      grid", ""},
        {{"--bogus"}, 2, "", "--bogus"},
        {{"convert", "--from", "wgs84", "--frob", "x.csv", "-o", "o.csv"}, 2, "", "--frob"},
        {{"convert", "--from"}, 2, "", "--from"},
        {{"convert", "x.csv"}, 2, "", "--from"},
        {{"convert", "--from", "wgs84", "--mgrs-digits", "6"}, 2, "", "mgrs-digits"},
        {{"convert", "--from", "wgs84", "--format", "kml"}, 2, "", "format"},
        {{"convert", "--from", "gb-west", "--lonlat"}, 2, "", "--lonlat"},
        {{"frobnicate"}, 2, "", "frobnicate"},
    };
    for (const Case& c : cases) {
        const Outcome r = run_args(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.args[0] << r.out;
        // On success standard error must be empty. A usage error prints nothing on standard output
        // and one line on standard error that names the wrong argument and points to --help.
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.args[0];
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
            // The first newline must also be the last character, which is how a single line is
            // recognised.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
        EXPECT_TRUE(files_in(dir.work).empty()) << c.args[0];
    }
    // The table just looks for the version somewhere in the output; here the whole output must
    // equal it.
    EXPECT_EQ(run_args(dir, {"--version"}).out, version);
}

// On a terminal (a pseudo-terminal from script(1)) a progress line refreshes
// and is cleared before the count; --quiet shows none.
TEST(Convert, ProgressLineOnATerminalOnly) {
    // Skips where script(1) is absent or does not know -V, since the test cannot have a terminal
    // without it.
    if (std::system("script -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    TempDir dir;
    std::string in = "code,lat,lon\n";
    // Enough rows for the progress line to be drawn before the conversion ends, which the checks
    // without --quiet depend on.
    for (int i = 0; i < 60000; ++i) in += "P,43.5,11.25\n";
    spit(dir.work / "in.csv", in);
    for (const bool quiet : {false, true}) {
        // script runs the command on a pseudo-terminal; -e hands back its exit status, so a failed
        // conversion fails the assertion below. The typescript goes to /dev/null, and what the
        // terminal showed is taken from script's standard output.
        const std::string cmd = "cd '" + dir.work.string() + "' && script -q -e -c '" + GRIV_EXE +
                                " convert --from wgs84 --to gb-west in.csv -o out.csv" +
                                (quiet ? " --quiet" : "") + "' /dev/null < /dev/null > '" +
                                (dir.root / "tty.txt").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string tty = slurp(dir.root / "tty.txt");
        // Compares two truth values, so one line demands the text without --quiet and its absence
        // with it.
        EXPECT_EQ(tty.find("rows/s") != std::string::npos, !quiet) << tty;
        EXPECT_EQ(tty.find("% ,") == std::string::npos && tty.find("s left") != std::string::npos,
                  !quiet)
            << tty;
        // "\r\x1b[K" goes back to the line start and erases to its end, so the count does not
        // overwrite leftovers of the progress line. The terminal turns the final newline into
        // "\r\n".
        EXPECT_TRUE(ends_with(tty, std::string(quiet ? "" : "\r\x1b[K") +
                                       "griv: 60000 rows converted, 0 rejected\r\n"))
            << tty;
        EXPECT_EQ(lines_of(dir.file("out.csv")).size(), 60001u);
    }
}

// mgrs-wgs84 against GeographicLib's MGRS, both ways.
TEST(Convert, MgrsAgreesWithGeographicLib) {
    TempDir dir;
    // Latitude and longitude pairs in zones 32 and 33. The last lies exactly on 12 E, the border
    // between them, and belongs to zone 33.
    const double points[][2] = {{43.5, 11.25},  {42.76, 12.5},      {43.125, 10.375},
                                {44.9, 7.7},    {41.9028, 12.4964}, {45.46, 9.19},
                                {40.85, 14.27}, {37.5, 15.09},      {46.5, 11.35},
                                {39.2, 9.1},    {43.7696, 11.2558}, {42.0, 12.0}};
    std::string in = "code,lat,lon\n";
    for (std::size_t i = 0; i < std::size(points); ++i) {
        char buf[96];
        // Six decimals hold all the listed values without loss, so the program reads the same
        // numbers that GeographicLib is given below.
        std::snprintf(buf, sizeof buf, "p%zu,%.6f,%.6f\n", i, points[i][0], points[i][1]);
        in += buf;
    }
    // From 1 digit per axis, a square of 10 km, to 5 digits, a square of 1 m.
    for (int digits = 1; digits <= 5; ++digits) {
        const Outcome r = run_args(dir,
                                   {"convert", "--from", "wgs84", "--to", "mgrs-wgs84",
                                    "--mgrs-digits", std::to_string(digits)},
                                   in);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = lines_of(r.out);
        ASSERT_EQ(rows.size(), std::size(points) + 1);
        std::string back_in = "code,ref\n";
        for (std::size_t i = 0; i < std::size(points); ++i) {
            int zone = 0;
            bool north = false;
            double x = 0, y = 0;
            // With no zone asked for, GeographicLib picks the standard one from the position, so
            // the program's choice of zone is checked as well.
            GeographicLib::UTMUPS::Forward(points[i][0], points[i][1], zone, north, x, y);
            std::string ref;
            GeographicLib::MGRS::Forward(zone, north, x, y, points[i][0], digits, ref);
            EXPECT_EQ(split(rows[i + 1], ",")[1], ref) << points[i][0] << " " << points[i][1];
            // Collects GeographicLib's references, not the program's, so the way back is tested on
            // independent input.
            back_in += "p," + ref + "\n";
        }
        // Back: the south-west corner of each square.
        const Outcome b =
            run_args(dir, {"convert", "--from", "mgrs-wgs84", "--to", "wgs84"}, back_in);
        ASSERT_EQ(b.status, 0) << b.err;
        const std::vector<std::string> back = lines_of(b.out);
        for (std::size_t i = 0; i < std::size(points); ++i) {
            // Takes the reference back out of the collected text: + 1 passes over the header and
            // substr(2) over "p,".
            const std::string ref = split(back_in, "\n")[i + 1].substr(2);
            int zone = 0, prec = 0;
            bool north = false;
            double x = 0, y = 0, lat = 0, lon = 0;
            // The last argument, false, asks for the south-west corner; true would give the centre
            // of the square, 5 km away on each axis for one digit.
            GeographicLib::MGRS::Reverse(ref, zone, north, x, y, prec, false);
            GeographicLib::UTMUPS::Reverse(zone, north, x, y, lat, lon);
            const std::vector<std::string> f = split(back[i + 1], ",");
            // 1e-7 degrees is about a centimetre on the ground.
            EXPECT_NEAR(std::stod(f[1]), lat, 1e-7) << ref;
            EXPECT_NEAR(std::stod(f[2]), lon, 1e-7) << ref;
        }
    }
}

}  // namespace
}  // namespace griv_e2e

namespace griv_e2e {
namespace {

// With a second processor the rows are written on a second thread; the
// output, the messages (each after the rows before it) and the status are
// those of one thread (GRIV_THREADS=1), also with --strict.
TEST(Convert, TwoThreadsGiveTheBytesOfOne) {
    std::string in = "code,lat,lon,h\n";
    for (int i = 0; i < 3000; ++i) {
        // Puts a bad row before rows 5, 706, 1407, 2108 and 2809, so that messages fall among rows
        // written far apart.
        if (i % 701 == 5) in += "bad" + std::to_string(i) + ",95,11,0\n";
        char row[96];
        // Latitudes run from 37 to about 46 and longitudes from 7 to about 17.5, all valid, so the
        // inserted rows are the ones rejected.
        std::snprintf(row, sizeof row, "P%d,%.6f,%.6f,%d\n", i, 37.0 + i * 0.003, 7.0 + i * 0.0035,
                      i % 500);
        in += row;
    }
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{},
          {"--format", "geojson"},
          {"--strict"},
          {"--to", "gb-west,mgrs-wgs84"},
          {"--decimal-comma", "--to", "mgrs-ed50,cat-siena"},
          {"--format", "geojson", "--to", "mgrs-ed50"}}) {
        std::vector<std::string> a = {"convert", "--from", "wgs84"};
        a.insert(a.end(), extra.begin(), extra.end());
        // Each run has its own directory, so neither can see files of the other.
        TempDir one, two;
        ::setenv("GRIV_THREADS", "1", 1);
        // The variable is set just for this run and removed before the next, which then chooses
        // its own number of threads.
        const Outcome r1 = run_args(one, a, in);
        ::unsetenv("GRIV_THREADS");
        const Outcome r2 = run_args(two, a, in);
        const std::string what = extra.empty() ? "csv" : extra[0];
        EXPECT_EQ(r1.status, r2.status) << what;
        EXPECT_EQ(r1.err, r2.err) << what;
        // EXPECT_TRUE on the comparison keeps a mismatch from printing both outputs, which have
        // thousands of rows.
        EXPECT_TRUE(r1.out == r2.out) << what;
        EXPECT_NE(r1.err.find(":7:2: latitude beyond 90 degrees"), std::string::npos)
            << what << r1.err;
    }
    // From MGRS references, converted as they are read; heights on some rows.
    const griv::SystemId wgs84 = *griv::find_system("wgs84");
    const griv::SystemId mgrs = *griv::find_system("mgrs-wgs84");
    std::string refs = "code,ref,h\n";
    for (int i = 0; i < 3000; ++i) {
        // The reference of these rows names no usable square, so they are rejected while the
        // references are being read.
        if (i % 701 == 5) refs.append("bad").append(std::to_string(i)).append(",33TZZ99,0\n");
        refs.append("R").append(std::to_string(i)).append(",");
        refs.append(griv::to_mgrs(wgs84, {37.0 + i * 0.003, 7.0 + i * 0.0035, 0}, mgrs));
        // Each third row leaves its height empty and the others carry one from 0 to 499, so rows
        // with and without a height alternate in the same run.
        refs.append(",").append(i % 3 == 0 ? std::string() : std::to_string(i % 500)).append("\n");
    }
    for (const char* format : {"csv", "geojson"}) {
        const std::vector<std::string> a = {"convert", "--from", "mgrs-wgs84", "--format", format};
        TempDir one, two;
        ::setenv("GRIV_THREADS", "1", 1);
        const Outcome r1 = run_args(one, a, refs);
        ::unsetenv("GRIV_THREADS");
        const Outcome r2 = run_args(two, a, refs);
        EXPECT_EQ(r1.status, r2.status) << format;
        EXPECT_EQ(r1.err, r2.err) << format;
        EXPECT_TRUE(r1.out == r2.out) << format;
        // Two runs that both rejected nothing would also agree; this shows that the bad references
        // were really met.
        EXPECT_NE(r1.err.find("unusable MGRS reference"), std::string::npos) << r1.err;
    }
}

}  // namespace
}  // namespace griv_e2e

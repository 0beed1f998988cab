// One way in: the same table read through every door griv has (griv convert
// to CSV, griv convert to a GeoPackage, griv fit, Python's convert_frame)
// gives the same points, for the tables people bring: three-field headers,
// cadastral x/y, LibreOffice's Italian CSV, XLSX and ODS saved by LibreOffice,
// griv's own output, angles with degree marks. The expected points come from
// the library's conversion of the numbers as meant; the GeoPackage is read
// back by GDAL's ogr2ogr, the frame by pandas.

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"

namespace griv_e2e {
namespace {

using griv_test::command_output;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Fields of a plain CSV line (no quotes: numbers and codes).
std::vector<std::string> split(const std::string& line, char sep = ',') {
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(line);
    while (std::getline(in, f, sep)) out.push_back(f);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

// code -> (first, second) of the columns named a and b of a CSV text.
std::map<std::string, std::pair<double, double>> columns(const std::string& text,
                                                          const std::string& a,
                                                          const std::string& b) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> head = split(line);
    int ia = -1, ib = -1, ic = -1;
    for (int i = 0; i < static_cast<int>(head.size()); ++i) {
        if (head[static_cast<std::size_t>(i)] == a) ia = i;
        if (head[static_cast<std::size_t>(i)] == b) ib = i;
    }
    // The code: the first other column (griv's output begins with it).
    for (int i = 0; i < static_cast<int>(head.size()) && ic < 0; ++i)
        if (i != ia && i != ib) ic = i;
    std::map<std::string, std::pair<double, double>> out;
    if (ia < 0 || ib < 0 || ic < 0) return out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = split(line);
        if (static_cast<int>(f.size()) <= std::max({ia, ib, ic})) continue;
        out[f[static_cast<std::size_t>(ic)]] = {std::stod(f[static_cast<std::size_t>(ia)]),
                                               std::stod(f[static_cast<std::size_t>(ib)])};
    }
    return out;
}

std::string fixed(double v, int decimals, bool comma = false) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (comma)
        for (char& c : s)
            if (c == '.') c = ',';
    return s;
}

// d°m's" of decimal degrees, seconds to 6 decimals.
std::string dms(double deg) {
    const double total = std::round(deg * 3600.0 * 1e6) / 1e6;
    const int d = static_cast<int>(total / 3600.0);
    const int m = static_cast<int>((total - d * 3600.0) / 60.0);
    const double s = total - d * 3600.0 - m * 60.0;
    return std::to_string(d) + "\xC2\xB0" + std::to_string(m) + "'" + fixed(s, 6) + "\"";
}

// A table of three points: its file's name, its text (header and rows from
// the points in the system's own order), the source system and what the
// doors take besides.
struct Case {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    std::string header;
    std::function<std::string(const std::string& code, double c1, double c2)> row;
    double c1, c2;                    // the first point in the source's order
    double step;                      // the points' spacing (m, or degrees)
    std::vector<std::string> args;    // e.g. --axes gis
    bool python = true;               // pandas reads the file
};

std::vector<Case> cases() {
    using S = std::string;
    return {
        {"code,Y,X", "yx.csv", "cat-siena", "rdn2008-utm32", "code,Y,X",
         [](const S& c, double x, double y) { return c + "," + fixed(y, 3) + "," + fixed(x, 3); },
         8420, -6310, 150, {}},
        {"id,Nord,Est", "nordest.csv", "cat-siena", "rdn2008-utm32", "id,Nord,Est",
         [](const S& c, double x, double y) { return c + "," + fixed(x, 3) + "," + fixed(y, 3); },
         8420, -6310, 150, {}},
        {"code,lon,lat", "lonlat.csv", "wgs84", "gb-west", "code,lon,lat",
         [](const S& c, double lat, double lon) {
             return c + "," + fixed(lon, 8) + "," + fixed(lat, 8);
         },
         43.5, 11.25, 0.01, {}},
        {"cadastral x,y", "xy.csv", "cat-siena", "rdn2008-utm32", "code,x,y",
         [](const S& c, double x, double y) { return c + "," + fixed(x, 3) + "," + fixed(y, 3); },
         8420, -6310, 150, {}},
        {"cadastral x,y --axes gis", "xy_gis.csv", "cat-siena", "rdn2008-utm32", "code,x,y",
         [](const S& c, double x, double y) { return c + "," + fixed(y, 3) + "," + fixed(x, 3); },
         8420, -6310, 150, {"--axes", "gis"}},
        {"LibreOffice Italian CSV", "it.csv", "gb-west", "rdn2008-utm32", "Codice,Est,Nord",
         [](const S& c, double e, double n) {
             return c + ",\"" + fixed(e, 4, true) + "\",\"" + fixed(n, 4, true) + "\"";
         },
         1681932.7073, 4818816.8619, 150, {}},
        {"griv's own output", "own.csv", "gb-west", "rdn2008-utm32",
         "code,gb-west_e,gb-west_n,gb-west_h,gb-west_conv,gb-west_k",
         [](const S& c, double e, double n) {
             return c + "," + fixed(e, 4) + "," + fixed(n, 4) + ",,1.549374289,1.000007127";
         },
         1681932.7073, 4818816.8619, 150, {}},
        {"DMS without --angles", "dms.csv", "wgs84", "gb-west", "code;lat;lon",
         [](const S& c, double lat, double lon) { return c + ";" + dms(lat) + ";" + dms(lon); },
         43.5, 11.25, 0.01, {}},
    };
}

// The code of the i-th point (0-based), "P1" for the first.
std::string point_code(std::size_t i) {
    std::string code(1, 'P');
    code.append(std::to_string(i + 1));
    return code;
}

// The three points of a case in the source's order.
std::vector<std::pair<double, double>> points_of(const Case& c) {
    return {{c.c1, c.c2}, {c.c1 + c.step, c.c2 + 0.3 * c.step}, {c.c1 - 0.6 * c.step, c.c2 + c.step}};
}

// The points as the table's text holds them (rounded as written).
std::string text_of(const Case& c) {
    std::string t = c.header + "\n";
    const auto pts = points_of(c);
    for (std::size_t i = 0; i < pts.size(); ++i)
        t += c.row(point_code(i), pts[i].first, pts[i].second) + "\n";
    return t;
}

// The target's east, north of each point as meant.
std::vector<std::pair<double, double>> expected(const Case& c) {
    const griv::SystemId from = *griv::find_system(c.from), to = *griv::find_system(c.to);
    std::vector<std::pair<double, double>> out;
    for (const auto& [a, b] : points_of(c)) {
        const griv::Coordinates r = griv::convert(from, {a, b, NaN}, to);
        out.emplace_back(r.c1, r.c2);
    }
    return out;
}

TEST(Intake, EveryDoorGivesTheSamePoints) {
    TempDir dir;
    std::vector<Case> all = cases();
    for (const Case& c : all) spit(dir.work / c.file, text_of(c));
#ifdef GRIV_HAVE_GDAL
    const bool gdal = have_tools({"ogr2ogr"});
#else
    const bool gdal = false;  // no GeoPackage door, no spreadsheets
#endif
    // XLSX and ODS saved by LibreOffice from the dialogue-order table.
    const bool office = gdal && have_tools({"soffice"});
    if (office) {
        Case sheet = all.front();
        spit(dir.work / "sheet.csv", text_of(sheet));
        int status = 0;
        sh(dir, "mkdir -p x o && cp sheet.csv x/ && cp sheet.csv o/ && "
                "soffice --headless --convert-to xlsx --outdir x x/sheet.csv >/dev/null && "
                "soffice --headless --convert-to ods --outdir o o/sheet.csv >/dev/null",
           &status);
        ASSERT_EQ(status, 0) << "soffice could not save the sheets";
        for (const char* f : {"x/sheet.xlsx", "o/sheet.ods"}) {
            Case s = sheet;
            s.name = f;
            s.file = f;
            s.python = false;
            all.push_back(s);
        }
    } else {
        std::printf("[ skipped  ] XLSX and ODS: soffice (or GDAL) is missing\n");
    }
    const fs::path python_dir = fs::path(GRIV_EXE).parent_path() / "python";
    const bool python = fs::exists(python_dir / "griv") && have_tools({"/usr/bin/python3"});
    std::string script =
        "import sys, pandas as pd, griv\n"
        "for name, path, src, dst, axes in [\n";
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::string out_csv = std::string("out_") + fs::path(c.file).stem().string() + ".csv";
        std::vector<std::string> a = {"convert", "--from", c.from, "--to", c.to};
        a.insert(a.end(), c.args.begin(), c.args.end());
        std::vector<std::string> to_csv = a, to_gpkg = a;
        to_csv.insert(to_csv.end(), {c.file, "-o", out_csv});
        const Outcome r = griv(dir, to_csv);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto want = expected(c);
        const std::string key = c.to;
        const auto got = columns(dir.file(out_csv.c_str()), key + "_e", key + "_n");
        ASSERT_EQ(got.size(), 3u) << dir.file(out_csv.c_str());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const auto& g = got.at(point_code(i));
            EXPECT_NEAR(g.first, want[i].first, 2e-3) << "CSV, point " << i + 1;
            EXPECT_NEAR(g.second, want[i].second, 2e-3) << "CSV, point " << i + 1;
        }
        // griv fit: the table against the CSV door's output, read back by its
        // own column names: a rigid fit of no motion.
        std::vector<std::string> fit = {"fit", "--from", c.from, "--to", c.to, "--model", "rigid"};
        fit.insert(fit.end(), c.args.begin(), c.args.end());
        fit.insert(fit.end(), {c.file, out_csv});
        const Outcome f = griv(dir, fit);
        EXPECT_EQ(f.status, 0) << f.err << f.out;
        const std::size_t at = f.out.find("sigma0 ");
        ASSERT_NE(at, std::string::npos) << f.out << f.err;
        EXPECT_LT(std::stod(f.out.substr(at + 7)), 2e-3) << f.out;
        if (gdal) {
            const std::string out_gpkg = std::string("out_") + fs::path(c.file).stem().string() + ".gpkg";
            to_gpkg.insert(to_gpkg.end(), {c.file, "-o", out_gpkg});
            const Outcome g = griv(dir, to_gpkg);
            ASSERT_EQ(g.status, 0) << g.err;
            const auto read = columns(
                sh(dir, "ogr2ogr -f CSV /vsistdout/ " + out_gpkg + " -lco GEOMETRY=AS_XY"), "X",
                "Y");
            std::map<std::string, std::pair<double, double>> by_code;
            for (const auto& [code, xy] : read) by_code[code] = xy;
            ASSERT_EQ(by_code.size(), 3u) << g.err;
            for (std::size_t i = 0; i < want.size(); ++i) {
                const auto& p = by_code.at(point_code(i));
                EXPECT_NEAR(p.first, want[i].first, 2e-3) << "GeoPackage, point " << i + 1;
                EXPECT_NEAR(p.second, want[i].second, 2e-3) << "GeoPackage, point " << i + 1;
            }
        }
        if (c.python) {
            const std::string axes = c.args.empty() ? "None" : "'" + c.args[1] + "'";
            script += "  (\"" + std::string(c.name) + "\", '" + c.file + "', '" + c.from +
                      "', '" + c.to + "', " + axes + "),\n";
        }
    }
    if (!python) {
        std::printf("[ skipped  ] convert_frame: the Python module is not built\n");
        return;
    }
    script +=
        "]:\n"
        "    df = pd.read_csv(path, sep=None, engine='python', dtype=str)\n"
        "    out = griv.convert_frame(df, src, dst, axes=axes)\n"
        "    for e, n in zip(out[dst + '_e'], out[dst + '_n']):\n"
        "        print(name, '%.6f' % e, '%.6f' % n, sep='|')\n";
    spit(dir.work / "frames.py", script);
    int status = 0;
    const std::string printed =
        sh(dir, "PYTHONPATH='" + python_dir.string() + "' /usr/bin/python3 frames.py", &status);
    ASSERT_EQ(status, 0) << printed;
    std::map<std::string, std::vector<std::pair<double, double>>> frames;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = split(line, '|');
        if (f.size() == 3) frames[f[0]].emplace_back(std::stod(f[1]), std::stod(f[2]));
    }
    for (const Case& c : all) {
        if (!c.python) continue;
        SCOPED_TRACE(c.name);
        const auto want = expected(c);
        ASSERT_EQ(frames[c.name].size(), want.size()) << printed;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(frames[c.name][i].first, want[i].first, 2e-3) << "frame, point " << i + 1;
            EXPECT_NEAR(frames[c.name][i].second, want[i].second, 2e-3) << "frame, point " << i + 1;
        }
    }
}

}  // namespace
}  // namespace griv_e2e

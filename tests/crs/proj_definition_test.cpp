// The PROJ string and the WKT of every system against the exact profile,
// through PROJ's own cs2cs: random points of each system's area (fixed
// seed), from WGS84 to the system and back, heights included. The WKT
// carries the exact datum shift and holds 1 mm; the PROJ string's single
// +towgs84 set holds the few centimetres its header states. One line a
// system gives the differences measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "crs/wkt.hpp"
#include "griv/griv.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using griv_test::spit;

constexpr int POINTS = 24;  // a system
constexpr double M_PER_DEG = 111320.0;
constexpr double DEG = M_PI / 180.0;

// A point in a system's PROJ axis order: longitude, latitude (degrees from
// the system's meridian); easting, northing; cadastral Y, X; then h.
struct Axes {
    double a1, a2, h;
};

Axes proj_axes(griv::Kind kind, const griv::Coordinates& c) {
    return kind == griv::Kind::Grid ? Axes{c.c1, c.c2, c.h} : Axes{c.c2, c.c1, c.h};
}

griv::Coordinates griv_order(griv::Kind kind, const Axes& a) {
    return kind == griv::Kind::Grid ? griv::Coordinates{a.a1, a.a2, a.h}
                                    : griv::Coordinates{a.a2, a.a1, a.h};
}

// Horizontal distance (m) between two points given in PROJ axes.
double horizontal(bool geographic, const Axes& p, double b1, double b2) {
    if (!geographic) return std::hypot(p.a1 - b1, p.a2 - b2);
    return M_PER_DEG * std::hypot((p.a1 - b1) * std::cos(p.a2 * DEG), p.a2 - b2);
}

struct Worst {
    double horizontal = 0, height = 0;
    void add(double dh, double dz) {
        horizontal = std::fmax(horizontal, dh);
        height = std::fmax(height, std::fabs(dz));
    }
};

// One cs2cs command line: `crs` is a WKT in a file (read whole by the shell)
// or a PROJ string (the +to form); --3d carries heights through the shift.
std::string cs2cs(const std::string& from, const std::string& to, const fs::path& in,
                  const fs::path& out) {
    return "cs2cs --3d -f %.10f " + from + " " + to + " < " + in.string() + " > " + out.string() +
           " 2>&1";
}

TEST(ProjDefinitions, Cs2csReproducesTheExactProfileInEverySystem) {
    griv_test::TempDir dir;
    const fs::path work = dir.path;
    if (griv_test::command_output("cs2cs 2>&1").empty()) GTEST_SKIP() << "no cs2cs";
    const griv::SystemId wgs84 = *griv::find_system("wgs84");

    std::string datums;  // keys of the datums whose PROJ string ran, ';' after each
    std::mt19937_64 gen(20);
    const auto unit = [&gen] { return static_cast<double>(gen() >> 11) * 0x1.0p-53; };
    for (const griv::SystemInfo& s : griv::systems()) {
        if (s.kind == griv::Kind::Mgrs) continue;
        SCOPED_TRACE(std::string(s.key));
        const griv::SystemId id = *griv::find_system(s.key);
        const bool geographic = s.kind == griv::Kind::Geographic;

        // Random WGS84 points in the system's area (its datum's latitude and
        // longitude: within a few arc seconds of WGS84's), heights -50 to
        // 3000 m, and the exact profile's values of them both ways.
        std::vector<Axes> there(POINTS);
        std::vector<griv::Coordinates> from(POINTS), back(POINTS);
        std::string wgs84_txt, system_txt;
        for (int i = 0; i < POINTS; ++i) {
            from[i] = {s.area.south + (s.area.north - s.area.south) * unit(),
                       s.area.west + (s.area.east - s.area.west) * unit(), -50.0 + 3050.0 * unit()};
            there[i] = proj_axes(s.kind, griv::convert(wgs84, from[i], id));
            back[i] = griv::convert(id, griv_order(s.kind, there[i]), wgs84);
            char line[128];
            std::snprintf(line, sizeof line, "%.12f %.12f %.6f\n", from[i].c1, from[i].c2,
                          from[i].h);
            wgs84_txt += line;
            std::snprintf(line, sizeof line, "%.12f %.12f %.6f\n", there[i].a1, there[i].a2,
                          there[i].h);
            system_txt += line;
        }
        spit(work / "wgs84.txt", wgs84_txt);
        spit(work / "system.txt", system_txt);
        spit(work / "crs.wkt", griv::wkt(id));
        const std::string wkt = "\"$(cat " + (work / "crs.wkt").string() + ")\"";
        const std::string proj = "+to " + griv::proj_string(id);

        // The runs at once, each on its own definition. The PROJ string
        // differs from the WKT's base CRS by its +towgs84 set alone, which
        // depends on the datum alone: it runs for the first system of each
        // datum (a cs2cs run costs a tenth of a second).
        const bool new_datum = datums.find(std::string(s.datum) + ";") == std::string::npos;
        datums += std::string(s.datum) + ";";
        const int runs = new_datum ? 4 : 2;
        const fs::path out[4] = {work / "wkt_there", work / "wkt_back", work / "proj_there",
                                 work / "proj_back"};
        std::string commands = cs2cs("EPSG:4979", wkt, work / "wgs84.txt", out[0]) + " & " +
                               cs2cs(wkt, "EPSG:4979", work / "system.txt", out[1]) + " & ";
        if (new_datum)
            commands += cs2cs("EPSG:4979", proj, work / "wgs84.txt", out[2]) + " & " +
                        cs2cs(griv::proj_string(id), "+to EPSG:4979", work / "system.txt", out[3]) +
                        " & ";
        griv_test::command_output(commands + "wait");

        Worst worst[4];
        for (int run = 0; run < runs; ++run) {
            const auto rows = griv_test::number_rows(griv_test::slurp(out[run]));
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(POINTS)) << griv_test::slurp(out[run]);
            const bool to_system = run % 2 == 0;
            for (int i = 0; i < POINTS; ++i) {
                ASSERT_EQ(rows[i].size(), 3u) << "cs2cs row " << i;
                // WGS84 comes back as EPSG:4979 orders it: latitude first.
                const Axes expected =
                    to_system ? there[i] : Axes{back[i].c2, back[i].c1, back[i].h};
                worst[run].add(horizontal(!to_system || geographic, expected,
                                          to_system ? rows[i][0] : rows[i][1],
                                          to_system ? rows[i][1] : rows[i][0]),
                               expected.h - rows[i][2]);
            }
        }
        std::printf("%-16s wkt %.1e %.1e / %.1e %.1e", std::string(s.key).c_str(),
                    worst[0].horizontal, worst[0].height, worst[1].horizontal, worst[1].height);
        if (new_datum)
            std::printf("   proj %.4f %.4f / %.4f %.4f", worst[2].horizontal, worst[2].height,
                        worst[3].horizontal, worst[3].height);
        std::printf(" m\n");
        for (int run = 0; run < runs; ++run) {
            // The WKT: the exact shift; what is left is PROJ's projections.
            // The PROJ string: one +towgs84 set.
            const double bound = run < 2 ? 1e-3 : 0.05;
            EXPECT_LT(worst[run].horizontal, bound) << "run " << run;
            EXPECT_LT(worst[run].height, bound) << "run " << run;
        }
    }
}

}  // namespace

// griv convert's two profiles as the real program runs them: the classic one
// prints the numbers of the program before the exact profile existed (the
// fixtures' expected files, written by it), the exact one agrees with PROJ's
// cs2cs; MGRS references survive a round trip through printed numbers;
// missing heights stay missing; areas of use warn, reject, and are counted.
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "e2e/harness.hpp"
#include "griv/griv.hpp"
#include "test_files.hpp"

namespace griv_e2e {
namespace {

const fs::path CLASSIC = fs::path(GRIV_FIXTURES) / "cli" / "classic";

Outcome run_args(const TempDir& dir, std::vector<std::string> args,
                 const std::optional<std::string>& piped = std::nullopt) {
    return run_griv(dir, piped, nullptr, args);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(s);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

// The rows of a CSV without quotes, as column name -> text, one map a row.
std::vector<std::map<std::string, std::string>> table(const std::string& csv) {
    std::vector<std::string> lines;
    for (std::string l : split(csv, '\n')) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) lines.push_back(l);
    }
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> names = split(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = split(lines[i], ',');
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < names.size() && k < f.size(); ++k) row[names[k]] = f[k];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every column the earlier program wrote, as it wrote it, from every kind of
// source: --profile classic changes no digit (the new height columns aside).
TEST(Profiles, ClassicPrintsTheNumbersOfBefore) {
    TempDir dir;
    for (const char* from : {"wgs84", "gb-west", "cat-siena", "mgrs-wgs84"}) {
        const std::string in = (CLASSIC / (std::string(from) + ".csv")).string();
        const Outcome r = run_args(dir, {"convert", "--from", from, "--profile", "classic", in});
        ASSERT_EQ(r.status, 0) << from << r.err;
        const auto want = table(slurp(CLASSIC / ("expected-" + std::string(from) + ".csv")));
        const auto got = table(r.out);
        ASSERT_EQ(got.size(), want.size()) << from;
        ASSERT_FALSE(want.empty());
        for (std::size_t i = 0; i < want.size(); ++i)
            for (const auto& [name, text] : want[i]) {
                ASSERT_TRUE(got[i].count(name)) << from << " " << name;
                EXPECT_EQ(got[i].at(name), text) << from << " row " << i + 1 << " " << name;
            }
        // The exact profile, the default, moves the projected values (by up to
        // centimetres here) but not the geographic ones of the source's datum.
        const Outcome e = run_args(dir, {"convert", "--from", from, in});
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.out, r.out) << from;
    }
    // --classic writes the dialogue's files: it takes the classic profile.
    const Outcome bad = run_args(dir, {"convert", "--from", "G", "--profile", "exact", "--classic",
                                       "d", (CLASSIC / "wgs84.csv").string()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("classic profile"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir.work / "d"));
    const Outcome upper = run_args(dir, {"convert", "--from", "G", "--profile", "CLASSIC", "--to",
                                         "gb-west", (CLASSIC / "wgs84.csv").string()});
    EXPECT_EQ(upper.status, 0) << upper.err;
}

// The exact profile against PROJ (cs2cs, the EPSG database) on the same
// datum: Roma 1940 to Gauss-Boaga west, WGS84 to UTM 33, RDN2008 to its
// Italy zone, within 0.1 mm (PROJ's own transverse Mercator is good to a few
// nanometres here; the printing to 4 decimals is the limit).
TEST(Profiles, ExactAgreesWithProjOnOneDatum) {
    TempDir dir;
    const struct {
        const char* from;
        const char* to;
        const char* epsg_from;
        const char* epsg_to;
    } pairs[] = {
        {"roma40", "gb-west", "EPSG:4265", "EPSG:3003"},
        {"wgs84", "utm33-wgs84", "EPSG:4326", "EPSG:32633"},
        {"rdn2008", "rdn2008-italy", "EPSG:6706", "EPSG:7794"},
    };
    std::mt19937_64 gen(4);
    std::uniform_real_distribution<double> lat(41.0, 44.5), lon(9.5, 14.5);
    std::string points, proj_in;
    for (int i = 0; i < 40; ++i) {
        char line[96];
        const double la = lat(gen), lo = lon(gen);
        std::snprintf(line, sizeof line, "P%d,%.9f,%.9f,0\n", i, la, lo);
        points += line;
        std::snprintf(line, sizeof line, "%.9f %.9f\n", la, lo);
        proj_in += line;
    }
    spit(dir.work / "in.csv", points);
    spit(dir.work / "proj.txt", proj_in);
    for (const auto& p : pairs) {
        const std::string proj =
            griv_test::command_output(std::string("cs2cs -f %.6f ") + p.epsg_from + " " +
                                      p.epsg_to + " " + (dir.work / "proj.txt").string() +
                                      " 2>/dev/null");
        if (proj.empty()) GTEST_SKIP() << "PROJ's cs2cs not available";
        const Outcome r = run_args(dir, {"convert", "--from", p.from, "--to", p.to, "in.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = table(r.out);
        std::istringstream in(proj);
        double worst = 0;
        for (const auto& row : rows) {
            double e, n, z;
            ASSERT_TRUE(in >> e >> n >> z) << p.to;
            const double ge = std::stod(row.at(std::string(p.to) + "_e"));
            const double gn = std::stod(row.at(std::string(p.to) + "_n"));
            worst = std::fmax(worst, std::hypot(ge - e, gn - n));
        }
        EXPECT_LT(worst, 1e-4) << p.to;
        EXPECT_EQ(rows.size(), 40u);
    }
}

// The corner of each square printed as WGS84 degrees (9 decimals) and read
// back gives the reference again, at 5 and at 3 digits.
TEST(Profiles, MgrsReferencesSurviveARoundTripThroughPrintedNumbers) {
    TempDir dir;
    const griv::SystemId w = *griv::find_system("wgs84"), m = *griv::find_system("mgrs-wgs84");
    std::mt19937_64 gen(8);
    std::uniform_real_distribution<double> lat(36.5, 47.0), lon(6.5, 18.5);
    for (int digits : {5, 3}) {
        std::string refs;
        std::vector<std::string> want;
        for (int i = 0; i < 300; ++i) {
            want.push_back(griv::to_mgrs(w, {lat(gen), lon(gen), 0.0}, m, digits));
            refs += 'R';
            refs += std::to_string(i);
            refs += ',';
            refs += want.back();
            refs += '\n';
        }
        const Outcome there = run_args(dir, {"convert", "--from", "mgrs-wgs84", "--to", "wgs84"}, refs);
        ASSERT_EQ(there.status, 0) << there.err;
        const Outcome back =
            run_args(dir, {"convert", "--from", "wgs84", "--to", "mgrs-wgs84", "--mgrs-digits",
                           std::to_string(digits)},
                     there.out);
        ASSERT_EQ(back.status, 0) << back.err;
        const auto rows = table(back.out);
        ASSERT_EQ(rows.size(), want.size());
        int changed = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) changed += rows[i].at("mgrs-wgs84") != want[i];
        EXPECT_EQ(changed, 0) << digits << " digits";
    }
}

// An empty height stays empty in every height column, grids and cadastral
// systems included; a given one is carried to each datum.
TEST(Profiles, EmptyHeightsStayEmpty) {
    TempDir dir;
    const Outcome r = run_args(dir, {"convert", "--from", "wgs84", "--to", "roma40,gb-west,cat-siena"},
                               "P1,43.5,11.25\nP2,43.5,11.25,100\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table(r.out);
    ASSERT_EQ(rows.size(), 2u);
    for (const char* h : {"roma40_h", "gb-west_h", "cat-siena_h"}) {
        EXPECT_EQ(rows[0].at(h), "") << h;
        EXPECT_FALSE(rows[1].at(h).empty()) << h;
    }
    EXPECT_EQ(rows[1].at("gb-west_h"), rows[1].at("roma40_h"));
    EXPECT_NEAR(std::stod(rows[1].at("roma40_h")), 100.0 - 48.03, 1.0);
}

// A point outside its source system's area is named on standard error and
// still converted; --strict-area rejects it instead; target values outside
// their systems' areas are counted in the summary.
TEST(Profiles, AreasOfUseWarnRejectAndCount) {
    TempDir dir;
    // Easting and northing swapped, and a sound point.
    const std::string rows = "S1,4818816.84,1681932.70\nP1,1681932.70,4818816.84\n";
    const Outcome r = run_args(dir, {"convert", "--from", "gb-west", "--to", "wgs84,gb-east"}, rows);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "-:1: outside the area of gb-west; read with east and north swapped it lies "
              "inside: swapped columns?\n"
              "griv: 2 rows converted, 0 rejected; 2 target values outside their system's area\n");
    EXPECT_EQ(table(r.out).size(), 2u);
    const Outcome s =
        run_args(dir, {"convert", "--from", "gb-west", "--to", "wgs84", "--strict-area"}, rows);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err,
              "-:1:2: outside the area of gb-west; read with east and north swapped it lies "
              "inside: swapped columns? (--strict-area)\n"
              "griv: 1 rows converted, 1 rejected\n");
    const auto kept = table(s.out);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].at("code"), "P1");
}

}  // namespace
}  // namespace griv_e2e

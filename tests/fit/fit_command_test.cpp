// griv fit and griv convert --fit run as the real program: the worked
// example's report and files, the corrected conversion against PROJ's cct on
// the fit's proj_pipeline, and the messages and statuses of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "e2e/harness.hpp"

namespace {

using griv_e2e::Outcome;
using griv_e2e::TempDir;
using testing::HasSubstr;

// Six fiducial points in cadastral Siena coordinates and the same measured
// by GNSS in RDN2008 / UTM 32 (a rotation of 14", a shift of 2.3 m and -1.8 m,
// 47.6 m of height and about a centimetre of noise).
const char* const CADASTRAL =
    "code,X,Y,h\n"
    "PF01,-1204.310,-845.220,312.40\n"
    "PF02,-1010.950,402.880,298.75\n"
    "PF03,-215.440,1180.060,305.10\n"
    "PF04,388.720,-1120.540,331.95\n"
    "PF05,902.115,295.330,322.80\n"
    "PF06,1315.600,1050.470,340.05\n";
const char* const GNSS =
    "code;E;N;h\n"
    "PF01;688304.542;4797572.247;409.036\n"
    "PF02;689546.746;4797800.489;395.327\n"
    "PF03;690301.355;4798617.491;401.622\n"
    "PF04;687984.693;4799156.947;428.516\n"
    "PF05;689385.611;4799709.832;419.288\n"
    "PF06;690128.898;4800144.303;436.451\n";

Outcome griv(const TempDir& dir, const std::vector<std::string>& args) {
    return griv_e2e::run_griv(dir, std::nullopt, nullptr, args);
}

// Rigid with a vertical offset unless `more` names other models.
std::vector<std::string> fit_args(std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"fit", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                  "cad.csv", "gnss.csv"};
    bool model = false, vertical = false;
    for (const std::string& m : more) {
        model = model || m.rfind("--model", 0) == 0;
        vertical = vertical || m.rfind("--vertical", 0) == 0;
    }
    if (!model) more.push_back("--model=rigid");
    if (!vertical) more.push_back("--vertical=offset");
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

TEST(FitCommand, TheWorkedExampleReportsAndWritesItsFiles) {
    TempDir dir;
    griv_e2e::spit(dir.work / "cad.csv", CADASTRAL);
    griv_e2e::spit(dir.work / "gnss.csv", GNSS);
    const Outcome r = griv(dir, fit_args({"-o", "fit.json", "--residuals", "res.geojson",
                                          "--plot", "res.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The list's cadastral X, Y header is read as X north, Y east, and said.
    EXPECT_EQ(r.err,
              "griv: cad.csv: columns taken from the header: X X (2), Y Y (3), height h (4), "
              "code code (1); x and y read as the cadastral X (north) and Y (east): --axes gis "
              "reads x as east\n");
    EXPECT_THAT(r.out, HasSubstr("griv fit: cat-siena -> rdn2008-utm32, model rigid, vertical offset, 6 points"));
    EXPECT_THAT(r.out, HasSubstr("sigma0 0.0101 m, redundancy 9; vertical sigma0 0.0144 m, redundancy 5"));
    EXPECT_THAT(r.out, HasSubstr("rotation    arcsec           13.585       0.668"));
    EXPECT_THAT(r.out, HasSubstr("0 points flagged"));
    const std::string json = dir.file("fit.json");
    for (const char* field : {"\"from\": \"cat-siena\"", "\"to\": \"rdn2008-utm32\"",
                              "\"model\": \"rigid\"", "\"vertical\": \"offset\"", "\"centroid\"",
                              "\"parameters\"", "\"sigma0\"", "\"redundancy\": 9", "\"points\"",
                              "\"loo_dh\"", "\"flagged\": false", "\"proj_pipeline\""})
        EXPECT_THAT(json, HasSubstr(field));
    // Python's json reads both files; the GeoJSON has one feature a point.
    int status = 0;
    const std::string count = griv_test::command_output(
        "cd '" + dir.work.string() +
            "' && python3 -c \"import json; json.load(open('fit.json')); "
            "print(len(json.load(open('res.geojson'))['features']))\"",
        &status);
    EXPECT_EQ(count, "6\n");
    const std::string svg = dir.file("res.svg");
    EXPECT_THAT(svg, HasSubstr("<svg"));
    EXPECT_THAT(svg, HasSubstr(">PF03</text>"));
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') > 10, true);
    // Nothing else left in the folder (no temporary files).
    int files = 0;
    for ([[maybe_unused]] const auto& e : griv_e2e::fs::directory_iterator(dir.work)) ++files;
    EXPECT_EQ(files, 5);
}

TEST(FitCommand, ConvertWithTheFitAgreesWithCctOnItsPipeline) {
    TempDir dir;
    griv_e2e::spit(dir.work / "cad.csv", CADASTRAL);
    griv_e2e::spit(dir.work / "gnss.csv", GNSS);
    ASSERT_EQ(griv(dir, fit_args({"-o", "fit.json"})).status, 0);
    const Outcome raw = griv(dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm32,wgs84",
                                   "cad.csv", "-o", "raw.csv"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    const Outcome fixed = griv(dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm32,wgs84",
                                     "--fit", "fit.json", "cad.csv", "-o", "fixed.csv"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    const auto a = lines(dir.file("raw.csv")), b = lines(dir.file("fixed.csv"));
    ASSERT_EQ(a.size(), 7u);
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(a[0], b[0]);  // the same columns, under their usual names
    std::string input;
    for (std::size_t i = 1; i < a.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream s(a[i]);
        for (std::string x; std::getline(s, x, ',');) f.push_back(x);
        input += f[1] + " " + f[2] + " " + f[3] + "\n";
    }
    griv_e2e::spit(dir.work / "cct.txt", input);
    const std::string pipeline = griv_test::command_output(
        "cd '" + dir.work.string() +
        "' && python3 -c \"import json; print(json.load(open('fit.json'))['proj_pipeline'])\"");
    const std::string out = griv_test::command_output(
        "cd '" + dir.work.string() + "' && cct -d 6 " + pipeline.substr(0, pipeline.size() - 1) +
        " cct.txt");
    const auto c = lines(out);
    ASSERT_EQ(c.size(), 6u) << out;
    double worst = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        std::istringstream s(c[i]);
        double e, n, h;
        s >> e >> n >> h;
        std::vector<std::string> f;
        std::istringstream t(b[i + 1]);
        for (std::string x; std::getline(t, x, ',');) f.push_back(x);
        worst = std::max({worst, std::fabs(e - std::stod(f[1])), std::fabs(n - std::stod(f[2])),
                          std::fabs(h - std::stod(f[3]))});
        // The other systems are not touched.
        EXPECT_EQ(b[i + 1].substr(b[i + 1].find(",", b[i + 1].find(",1.") + 1)),
                  a[i + 1].substr(a[i + 1].find(",", a[i + 1].find(",1.") + 1)));
    }
    // griv's CSV has 4 decimals of a metre.
    EXPECT_LE(worst, 0.0001);
    std::printf("griv convert --fit against cct: %.2g m at most\n", worst);
}

struct Bad {
    const char* what;
    std::string source;
    std::string target;
    std::vector<std::string> options;
    int status;
    const char* message;
};

TEST(FitCommand, BadInputGetsOneClearLineAndItsStatus) {
    const std::string cad = CADASTRAL, gnss = GNSS;
    const Bad cases[] = {
        {"unmatched code", CADASTRAL, gnss + "PF07;690000.0;4798000.0;400.0\n", {}, 1,
         "gnss.csv:8:1: code PF07 has no point in cad.csv\n"},
        {"duplicate code", cad + "PF02,-1010.950,402.880,298.75\n", GNSS, {}, 1,
         "cad.csv:8:1: code PF02 already on line 3\n"},
        {"bad number", "PF01,-1204.31,abc,1\nPF02,1,2,3\n", GNSS, {}, 1,
         "cad.csv:1:3: Y: not a number\n"},
        {"bad height", cad + "PF09,1,2,x\n", GNSS, {}, 1, "cad.csv:8:4: height: not a number\n"},
        {"coincident", "P1,0,0,1\nP2,0,0,1\nP3,100,5,1\n",
         "P1;688304.542;4797572.247;409.036\nP2;688304.542;4797572.247;409.036\nP3;689546.746;4797800.489;395.327\n",
         {}, 1, "griv: points P1 and P2 coincide"},
        {"unknown model", CADASTRAL, GNSS, {"--model=spline"}, 2, "--model"},
        {"helmert7 onto a grid", CADASTRAL, GNSS, {"--model=helmert7", "--vertical=none"}, 2,
         "its target must be geographic"},
        {"missing file", CADASTRAL, GNSS, {"--from", "cat-siena", "nothere.csv"}, 2, ""},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        TempDir dir;
        griv_e2e::spit(dir.work / "cad.csv", b.source);
        griv_e2e::spit(dir.work / "gnss.csv", b.target);
        std::vector<std::string> args = fit_args(b.options);
        args.push_back("-o");
        args.push_back("fit.json");
        if (std::string(b.what) == "missing file")
            args = {"fit", "--from", "cat-siena", "--to", "rdn2008-utm32", "nothere.csv", "gnss.csv"};
        const Outcome r = griv(dir, args);
        EXPECT_EQ(r.status, b.status) << r.err;
        EXPECT_THAT(r.err, HasSubstr(b.message));
        EXPECT_FALSE(griv_e2e::fs::exists(dir.work / "fit.json"));
        EXPECT_EQ(r.out, "");
    }
}

TEST(FitCommand, ConvertRefusesAFitThatDoesNotSuitTheRun) {
    TempDir dir;
    griv_e2e::spit(dir.work / "cad.csv", CADASTRAL);
    griv_e2e::spit(dir.work / "gnss.csv", GNSS);
    ASSERT_EQ(griv(dir, fit_args({"-o", "fit.json"})).status, 0);
    griv_e2e::spit(dir.work / "broken.json", "{\"from\": \"cat-siena\", ");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--from", "cat-elba", "--to", "rdn2008-utm32", "--fit", "fit.json"},
         "fit.json corrects conversions from cat-siena, not from cat-elba"},
        {{"--from", "cat-siena", "--to", "wgs84", "--fit", "fit.json"},
         "fit.json corrects rdn2008-utm32, which is not among --to"},
        {{"--from", "cat-siena", "--to", "rdn2008-utm32", "--profile", "classic", "--fit", "fit.json"},
         "not the classic one"},
        {{"--from", "cat-siena", "--to", "rdn2008-utm32", "--fit", "broken.json"},
         "broken.json: the fit file is not usable JSON"},
        {{"--from", "cat-siena", "--to", "rdn2008-utm32", "--fit", "none.json"},
         "cannot open none.json"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("cad.csv");
        const Outcome r = griv(dir, args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

}  // namespace

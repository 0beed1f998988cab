// griv fit and griv convert --fit run as the real program: the worked
// example's report and files, the corrected conversion against PROJ's cct on
// the fit's proj_pipeline, and the messages and statuses of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include <cmath>
#include <sstream>

#include "e2e/harness.hpp"

namespace {

using griv_e2e::griv;
using griv_e2e::Outcome;
using griv_e2e::TempDir;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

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
// Semicolons and E;N;h headings here against commas and X,Y,h above: the two files share only the
// codes PF01 to PF06, and those are what pairs their points.
const char* const GNSS =
    "code;E;N;h\n"
    "PF01;688304.542;4797572.247;409.036\n"
    "PF02;689546.746;4797800.489;395.327\n"
    "PF03;690301.355;4798617.491;401.622\n"
    "PF04;687984.693;4799156.947;428.516\n"
    "PF05;689385.611;4799709.832;419.288\n"
    "PF06;690128.898;4800144.303;436.451\n";

// The report's language follows the locale: these runs take English unless
// a test says otherwise, whatever the machine's LANG.
struct EnglishReports : testing::Environment {
    void SetUp() override {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "C", 1);
    }
};
[[maybe_unused]] testing::Environment* const english =
    testing::AddGlobalTestEnvironment(new EnglishReports);

// Rigid with a vertical offset unless `more` names other models.
std::vector<std::string> fit_args(std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"fit", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                  "cad.csv", "gnss.csv"};
    // rfind with start position 0 can match only at the beginning, so these flags mean "an option
    // starting with --model (or --vertical) is already there". It accepts both the --model=rigid
    // form and a separate --model.
    bool model = false, vertical = false;
    for (const std::string& m : more) {
        model = model || m.rfind("--model", 0) == 0;
        vertical = vertical || m.rfind("--vertical", 0) == 0;
    }
    // Defaults are added only for what the caller left out: {"--model=spline"} gains
    // --vertical=offset and keeps its own model, while {"--model=helmert7", "--vertical=none"}
    // passes through unchanged.
    if (!model) more.push_back("--model=rigid");
    if (!vertical) more.push_back("--vertical=offset");
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// Splits text into lines without their endings, so LF and CRLF output compare alike. A final
// newline yields no extra empty element, which lets the callers check exact line counts.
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
    }
    // Every column of the fit's frame follows the corrected point: WGS84 (the
    // same frame as RDN2008 here) as griv converts the corrected E, N, h, and
    // the convergence and scale factor at the corrected position.
    std::string corrected;
    for (std::size_t i = 1; i < b.size(); ++i) {
        std::size_t cut = 0;
        for (int k = 0; k < 4; ++k) cut = b[i].find(',', cut + 1);
        corrected += b[i].substr(0, cut) + "\n";  // code, E, N, h
    }
    griv_e2e::spit(dir.work / "corrected.csv", corrected);
    const Outcome again = griv(dir, {"convert", "--from", "rdn2008-utm32", "--to",
                                     "rdn2008-utm32,wgs84", "corrected.csv", "-o", "again.csv"});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto g = lines(dir.file("again.csv"));
    ASSERT_EQ(g.size(), 7u);
    const auto fields = [](const std::string& line) {
        std::vector<double> f;
        std::istringstream s(line);
        std::string x;
        std::getline(s, x, ',');  // the code
        while (std::getline(s, x, ',')) f.push_back(std::stod(x));
        return f;
    };
    for (std::size_t i = 1; i < 7; ++i) {
        const auto fb = fields(b[i]), fg = fields(g[i]), fa = fields(a[i]);
        ASSERT_EQ(fb.size(), 8u);
        // e n h conv k lat lon h: the 4 decimals of E, N move lat, lon by 5e-10 degree.
        EXPECT_NEAR(fb[3], fg[3], 2e-9) << i;  // convergence
        EXPECT_NEAR(fb[4], fg[4], 2e-9) << i;  // scale factor
        EXPECT_NEAR(fb[5], fg[5], 2e-9) << i;
        EXPECT_NEAR(fb[6], fg[6], 2e-9) << i;
        EXPECT_NEAR(fb[7], fg[7], 1.5e-4) << i;  // heights printed to 0.1 mm
        EXPECT_GT(std::fabs(fb[5] - fa[5]), 1e-6) << i;  // metres of correction: not the raw
    }
    EXPECT_THAT(fixed.err, Not(HasSubstr("not corrected")));
    // A target of another frame is said to stay uncorrected.
    const Outcome other = griv(dir, {"convert", "--from", "cat-siena", "--to",
                                     "rdn2008-utm32,gb-west,etrs89", "--fit", "fit.json", "cad.csv"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_THAT(other.err, HasSubstr("griv: fit.json corrects rdn2008-utm32 and the systems of its "
                                     "frame: gb-west is not corrected\n"));
    // griv's CSV has 4 decimals of a metre.
    EXPECT_LE(worst, 0.0001);
    std::printf("griv convert --fit against cct: %.2g m at most\n", worst);
}

// One failing run: source and target are the whole texts of cad.csv and gnss.csv, and options go
// through fit_args. The message is looked for as a substring of standard error.
struct Bad {
    const char* what;
    std::string source;
    std::string target;
    std::vector<std::string> options;
    // 1 when the points themselves cannot be used, 2 when the options or a file name are at fault.
    int status;
    const char* message;
};

TEST(FitCommand, BadInputGetsOneClearLineAndItsStatus) {
    const std::string cad = CADASTRAL, gnss = GNSS;
    const Bad cases[] = {
        {"unmatched code, --strict", CADASTRAL, gnss + "PF07;690000.0;4798000.0;400.0\n",
         {"--strict"}, 1, "gnss.csv:8:1: code PF07 has no point in cad.csv\n"},
        {"--exclude of no point", CADASTRAL, GNSS, {"--exclude", "PF01,PF99"}, 1,
         "griv: no control point PF99 to leave out of the fit"},
        {"bad --sigma", CADASTRAL, GNSS, {"--sigma", "0.01,abc"}, 2, "--sigma takes one or two"},
        {"too few with check points", CADASTRAL, GNSS, {"--exclude", "PF01,PF02,PF03,PF04,PF05"},
         1, "too few for the rigid model with a vertical offset: it needs 2 (check points aside)"},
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

// The workflow of a surveyor: a code in one list only is named and left out,
// a suspect point kept as a check point, the report in Italian as text and
// as an HTML page with its tests, residuals and picture.
TEST(FitCommand, OneListCodesAreLeftOutCheckPointsKeptAndTheReportHandedIn) {
    TempDir dir;
    griv_e2e::spit(dir.work / "cad.csv", std::string(CADASTRAL) + "PF09,1500.0,-200.0,300.0\n");
    griv_e2e::spit(dir.work / "gnss.csv", GNSS);
    const Outcome r = griv(dir, fit_args({"--exclude", "PF03", "--sigma", "0.01,0.015", "--lang",
                                          "it", "--report", "fit.html", "-o", "fit.json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // After the intake's note on the columns it took.
    EXPECT_THAT(r.err, EndsWith("\ncad.csv:8:1: code PF09 has no point in gnss.csv: left out\n"));
    EXPECT_THAT(r.out, HasSubstr("modello rototraslazione (rigid), modello in quota traslazione "
                                 "(offset), 5 punti + 1 verifica"));
    EXPECT_THAT(r.out, HasSubstr("test globale: sigma0^2 r / sigma^2 = "));
    EXPECT_THAT(r.out, HasSubstr("a priori 0.0100 m: superato"));
    EXPECT_THAT(r.out, HasSubstr("test w (Baarda): alpha 0.001, |w| > 3.29"));
    EXPECT_THAT(r.out, HasSubstr("rotazione: antioraria, da est verso nord"));
    // Italian throughout: the tables' headings, the parameters' names, the
    // tolerance, the picture's title and legends; none of the English left.
    for (const char* part : {"\nparametri   unità ", "\nrotazione   arcsec ", "\ntolleranza ",
                             "\ncodice ", "\ne.q.m. ", "\nbaricentro E ", "test globale in quota: "})
        EXPECT_THAT(r.out, HasSubstr(part)) << part;
    const std::string html = dir.file("fit.html");
    for (const char* part : {"<html lang=\"it\">", "@media print", "<svg", ">PF03</text>",
                             "class=\"check\"", "superato", "correlazioni", "<h2>parametri</h2>",
                             "<td>rotazione</td>", ">Residui, noto meno calcolato: cat-siena",
                             "rototraslazione + traslazione in quota, 6 punti</text>",
                             ">residuo 0.0", "(frecce x", "rosso: segnalato (leave-one-out oltre ",
                             "barre verdi: residuo in quota dH"})
        EXPECT_THAT(html, HasSubstr(part)) << part;
    for (const std::string& text : {r.out, html})
        for (const char* english : {"parameter", "rotation", "tolerance", "centroid", "code",
                                    "Residuals", "flagged", "arrows", "green bars", "points",
                                    "vertical", "FLAGGED", " sd"})
            EXPECT_THAT(text, Not(HasSubstr(english))) << english;
    // The JSON: the check point against the fit of the others, its w not made.
    int status = 0;
    const std::string out = griv_test::command_output(
        "cd '" + dir.work.string() +
            "' && python3 -c \"import json; d = json.load(open('fit.json')); "
            "p = [x for x in d['points'] if x['check']]; "
            "print(d['redundancy'], d['global_test']['apriori'], d['w_test']['critical'] > 3.29, "
            "[x['code'] for x in p], p[0]['w'], p[0]['loo_de'] == p[0]['de'])\"",
        &status);
    EXPECT_EQ(out, "7 0.01 True ['PF03'] [None, None, None] True\n");
    // English from the locale, or asked for.
    for (const auto& [env, lang, want] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"it_IT.UTF-8", "", "modello rototraslazione"}, {"it_IT.UTF-8", "en", "model rigid"},
             {"C", "", "model rigid"}}) {
        ::setenv("LANG", env, 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        std::vector<std::string> more;
        if (*lang) more = {"--lang", lang};
        const Outcome o = griv(dir, fit_args(more));
        EXPECT_THAT(o.out, HasSubstr(want)) << env << " " << lang;
    }
    ::setenv("LANG", "C", 1);
}

// A fit file read strictly: numbers in JSON's grammar and finite, the field
// named; a byte order mark passed over.
TEST(FitCommand, TheFitFileIsReadStrictly) {
    TempDir dir;
    griv_e2e::spit(dir.work / "cad.csv", CADASTRAL);
    griv_e2e::spit(dir.work / "gnss.csv", GNSS);
    ASSERT_EQ(griv(dir, fit_args({"-o", "fit.json"})).status, 0);
    const std::string json = dir.file("fit.json");
    const std::string te = "\"te\": ";
    const std::size_t at = json.find(te, json.find("\"correction\"")) + te.size();
    const std::size_t end = json.find(',', at);
    const std::vector<std::string> convert = {"convert", "--from", "cat-siena", "--to",
                                              "rdn2008-utm32", "--fit", "bad.json", "cad.csv"};
    for (const char* bad : {"nan", "NaN", "inf", "-Infinity", "1e999", "0x10", "+1", "1.", ".5", "01"}) {
        SCOPED_TRACE(bad);
        std::string b = json;
        b.replace(at, end - at, bad);
        griv_e2e::spit(dir.work / "bad.json", b);
        const Outcome r = griv(dir, convert);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("bad.json: the fit file is not usable JSON at byte"));
        EXPECT_THAT(r.err, HasSubstr("in \"correction.te\""));
        EXPECT_EQ(r.out, "");
    }
    griv_e2e::spit(dir.work / "bad.json", "\xEF\xBB\xBF" + json);
    const Outcome bom = griv(dir, convert);
    EXPECT_EQ(bom.status, 0) << bom.err;
    const Outcome plain = griv(dir, {"convert", "--from", "cat-siena", "--to", "rdn2008-utm32",
                                     "--fit", "fit.json", "cad.csv"});
    EXPECT_EQ(bom.out, plain.out);
}

// The first fit must succeed, so that the refusals of fit.json come from the conversion's own
// arguments and not from a bad file.
TEST(FitCommand, ConvertRefusesAFitThatDoesNotSuitTheRun) {
    TempDir dir;
    griv_e2e::spit(dir.work / "cad.csv", CADASTRAL);
    griv_e2e::spit(dir.work / "gnss.csv", GNSS);
    ASSERT_EQ(griv(dir, fit_args({"-o", "fit.json"})).status, 0);
    // Cut off after the first member, so the object is never closed.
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
        // A broken or absent fit file gets status 2 like a mismatched option, unlike the bad point
        // files above, which give 1.
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

}  // namespace

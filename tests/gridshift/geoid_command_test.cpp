// griv convert --geoid run as the real program: the heights above the geoid
// of its rows, and the ellipsoidal heights of --height orthometric, against
// PROJ's cct +proj=vgridshift on the same files (EGM96 of proj-data, the
// synthetic model as GTX, GeoTIFF and ISG); the rows outside the model
// rejected or (--geoid-fallback) converted with a warning; damaged models and
// misused options refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "e2e/harness.hpp"
#include "gridshift/geoids.hpp"
#include "griv/geoid.hpp"

namespace {

using geoids::LatLonH;
using geoids::Vgrid;
using griv_e2e::csv_records;
using griv_e2e::griv;
using griv_e2e::Outcome;
using griv_e2e::TempDir;
using testing::HasSubstr;
using testing::Not;

// The points as rdn2008-utm32 rows (easting, northing in millions of metres,
// heights up to 1200 m), made by griv from their latitudes and longitudes.
std::string utm_rows(const TempDir& dir, const std::vector<LatLonH>& pts) {
    std::ostringstream s;
    s.precision(12);
    for (std::size_t i = 0; i < pts.size(); ++i)
        s << "P" << i + 1 << "," << pts[i].lat << "," << pts[i].lon << "," << pts[i].h << "\n";
    griv_test::spit(dir.work / "geo.csv", s.str());
    const Outcome r = griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008-utm32",
                                 "geo.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::ostringstream out;
    const auto rows = csv_records(r.out);
    for (std::size_t i = 1; i < rows.size(); ++i)
        out << rows[i][0] << "," << rows[i][1] << "," << rows[i][2] << "," << rows[i][3] << "\n";
    return out.str();
}

struct GeoidRuns : testing::Test {
    void SetUp() override { tif = geoids::write_models(dir.work); }
    TempDir dir;
    bool tif = false;
};

// _H of every target and the heights of --height orthometric, through
// griv convert from grid coordinates, against cct at the points' rdn2008
// latitude and longitude (the frame of the synthetic models; EGM96's, wgs84,
// is the same frame here): within 1 mm, the rows' 4 decimals.
TEST_F(GeoidRuns, HeightsAgreeWithVgridshiftBothWays) {
    std::vector<std::pair<std::string, std::string>> models = {{"smooth.gtx", "smooth.gtx"},
                                                               {"synth.isg", "smooth.gtx"}};
    if (tif) models.push_back({"synth.tif", "synth.tif"});
    std::string egm;
    for (const char* d : {"/usr/share/proj/egm96_15.gtx", "/usr/local/share/proj/egm96_15.gtx"})
        if (std::filesystem::exists(d) && egm.empty()) egm = d;
    if (!egm.empty()) models.push_back({"egm96", egm});
    // The points away from the model's edges (a position read back from
    // 4 decimals of metres may fall a hair outside).
    std::vector<LatLonH> inside;
    for (const LatLonH& p : geoids::INSIDE)
        if (p.lat > 41.01 && p.lat < 43.99 && p.lon > 10.01 && p.lon < 13.99) inside.push_back(p);
    ASSERT_GE(inside.size(), 6u);
    griv_test::spit(dir.work / "pts.csv", utm_rows(dir, inside));
    double worst = 0;
    for (const auto& [model, oracle] : models) {
        SCOPED_TRACE(model);
        const std::filesystem::path o =
            oracle[0] == '/' ? std::filesystem::path(oracle) : dir.work / oracle;
        for (const bool orthometric_in : {false, true}) {
            std::vector<std::string> args = {"convert", "--from", "rdn2008-utm32", "--to",
                                             "rdn2008,gb-west", "--geoid", model, "pts.csv"};
            if (orthometric_in) args.insert(args.end() - 1, {"--height", "orthometric"});
            const Outcome r = griv(dir, args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_THAT(r.err, HasSubstr("<key>_h ellipsoidal on each system's datum, <key>_H "
                                         "above the geoid"));
            const auto rows = csv_records(r.out);
            ASSERT_EQ(rows.size(), inside.size() + 1) << r.out;
            ASSERT_EQ(rows[0][4], "rdn2008_H");
            ASSERT_EQ(rows[0][8], "gb-west_H");
            std::vector<LatLonH> at;
            for (std::size_t i = 1; i < rows.size(); ++i)
                at.push_back({std::stod(rows[i][1]), std::stod(rows[i][2]),
                              inside[i - 1].h});
            // Forward: h - N; inverse: H + N, the input's height taken as H.
            const auto want = geoids::cct(o, at, orthometric_in ? Vgrid::Inverse : Vgrid::Forward);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                ASSERT_TRUE(want[i - 1]) << rows[i][0];
                const double got = std::stod(rows[i][orthometric_in ? 3 : 4]);
                worst = std::max(worst, std::fabs(got - *want[i - 1]));
                EXPECT_NEAR(got, *want[i - 1], 1e-3) << rows[i][0];
                EXPECT_EQ(rows[i][4], rows[i][8]) << "one height above the geoid a point";
                if (orthometric_in) {
                    EXPECT_NEAR(std::stod(rows[i][4]), inside[i - 1].h, 1e-4);
                }
            }
        }
    }
    std::printf("griv convert --geoid against cct: %.3g m at most (4 decimals printed)\n", worst);
}

// A GIS source's Z above the geoid (--z orthometric) and read above it
// (--height orthometric), against cct on the same model; a feature outside
// the model is rejected with its message.
TEST_F(GeoidRuns, GisZAgreesWithVgridshiftBothWays) {
    int status = 0;
    griv_test::command_output("ogrinfo --version >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "no GDAL tools";
    const std::vector<LatLonH> pts = {{42.0, 12.0, 100.0}, {43.3175, 11.3323, 350.25},
                                      {41.73, 12.11, 12.5}, {42.4321, 12.777, 1200.0}};
    std::ostringstream src;
    src.precision(12);
    src << "{\"type\":\"FeatureCollection\",\"features\":[";
    for (std::size_t i = 0; i < pts.size(); ++i)
        src << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"code\":\"P" << i
            << "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" << pts[i].lon << ","
            << pts[i].lat << "," << pts[i].h << "]}}";
    src << ",{\"type\":\"Feature\",\"properties\":{\"code\":\"OUT\"},\"geometry\":{\"type\":"
           "\"Point\",\"coordinates\":[12.0,45.5,10.0]}}]}";
    griv_test::spit(dir.work / "pts.geojson", src.str());
    for (const bool orthometric_in : {false, true}) {
        SCOPED_TRACE(orthometric_in ? "--height orthometric" : "--z orthometric");
        std::filesystem::remove(dir.work / "out.geojson");
        const Outcome r = griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008", "--geoid",
                                     "smooth.gtx", orthometric_in ? "--height" : "--z",
                                     "orthometric", "pts.geojson", "-o", "out.geojson"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_THAT(r.err, HasSubstr("outside the geoid smooth.gtx"));
        EXPECT_THAT(r.err, HasSubstr(orthometric_in ? "Z read above the geoid, written ellipsoidal"
                                                    : "Z read ellipsoidal, written above the geoid"));
        const std::string out = griv_test::slurp(dir.work / "out.geojson");
        const std::regex point(R"("coordinates":\s*\[\s*([-0-9.eE]+),\s*([-0-9.eE]+),\s*([-0-9.eE]+)\s*\])");
        std::vector<double> z;
        for (auto m = std::sregex_iterator(out.begin(), out.end(), point); m != std::sregex_iterator(); ++m)
            z.push_back(std::stod((*m)[3]));
        ASSERT_EQ(z.size(), pts.size()) << out;
        const auto want = geoids::cct(dir.work / "smooth.gtx", pts,
                                      orthometric_in ? Vgrid::Inverse : Vgrid::Forward);
        for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(z[i], *want[i], 1e-3) << i;
    }
    // A geometry without heights is converted as without a geoid: its z of 0
    // is no height above the geoid.
    griv_test::spit(dir.work / "flat.geojson",
                    "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                    "\"properties\":{\"code\":\"A\"},\"geometry\":{\"type\":\"Point\","
                    "\"coordinates\":[11.3,43.3]}}]}");
    const Outcome plain = griv(dir, {"convert", "--from", "rdn2008", "--to", "gb-west",
                                     "flat.geojson", "-o", "plain.geojson"});
    const Outcome quota = griv(dir, {"convert", "--from", "rdn2008", "--to", "gb-west", "--geoid",
                                     "smooth.gtx", "--height", "orthometric", "flat.geojson", "-o",
                                     "quota.geojson"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(quota.status, 0) << quota.err;
    EXPECT_EQ(griv_test::slurp(dir.work / "plain.geojson"),
              griv_test::slurp(dir.work / "quota.geojson"));
}

// Quotas of Gauss-Boaga points (Roma 1940, some 50 m of ellipsoid away from
// the models' frames) to ellipsoidal heights and back: the run's heights are
// the library's (griv::Geoid::ellipsoidal, itself held to cct by the library
// tests) to the rows' 4 decimals, and the round trip gives the quotas back.
TEST_F(GeoidRuns, QuotasOfAnotherDatumRoundTrip) {
    const griv::SystemId gb = *griv::find_system("gb-west");
    std::ostringstream rows;
    rows.precision(12);
    std::vector<griv::Coordinates> pts;
    for (const LatLonH& p : geoids::INSIDE) {
        if (!(p.lat > 41.1 && p.lat < 43.9 && p.lon > 10.1 && p.lon < 13.9)) continue;
        const griv::Coordinates c = griv::convert(*griv::find_system("rdn2008"), {p.lat, p.lon, 0}, gb);
        char line[128];
        std::snprintf(line, sizeof line, "Q%zu,%.4f,%.4f,%.4f\n", pts.size(), c.c1, c.c2, p.h);
        rows << line;
        pts.push_back({std::round(c.c1 * 1e4) / 1e4, std::round(c.c2 * 1e4) / 1e4, p.h});
    }
    griv_test::spit(dir.work / "gb.csv", rows.str());
    for (const char* model : {"smooth.gtx", "synth.isg"}) {
        SCOPED_TRACE(model);
        const griv::Geoid g((dir.work / model).string());
        const Outcome r = griv(dir, {"convert", "--from", "gb-west", "--to", "gb-west", "--geoid",
                                     model, "--height", "orthometric", "gb.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = csv_records(r.out);
        ASSERT_EQ(out.size(), pts.size() + 1);
        std::ostringstream back;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double h = std::stod(out[i + 1][3]);
            EXPECT_NEAR(h, *g.ellipsoidal(gb, pts[i]), 1e-4) << out[i + 1][0];
            EXPECT_EQ(std::stod(out[i + 1][4]), pts[i].h);
            back << out[i + 1][0] << "," << out[i + 1][1] << "," << out[i + 1][2] << "," << out[i + 1][3] << "\n";
        }
        griv_test::spit(dir.work / "back.csv", back.str());
        const Outcome b = griv(dir, {"convert", "--from", "gb-west", "--to", "gb-west", "--geoid",
                                     model, "back.csv"});
        ASSERT_EQ(b.status, 0) << b.err;
        const auto again = csv_records(b.out);
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_NEAR(std::stod(again[i + 1][4]), pts[i].h, 1e-4) << again[i + 1][0];
    }
}

// README.md's worked example, "Heights": GNSS heights to quotas and back,
// Gauss-Boaga quotas to RDN2008 ellipsoidal heights, with EGM96.
TEST_F(GeoidRuns, TheReadmeExample) {
    if (!std::filesystem::exists("/usr/share/proj/egm96_15.gtx"))
        GTEST_SKIP() << "no egm96_15.gtx (proj-data)";
    griv_test::spit(dir.work / "gnss.csv",
                    "code,lat,lon,h\nS1,43.3187,11.3306,372.40\nS2,43.7731,11.2560,94.15\n");
    griv_test::spit(dir.work / "quota.csv", "code,lat,lon,quota\nS1,43.318700000,11.330600000,324.2947\n");
    griv_test::spit(dir.work / "gb.csv", "code,E,N,quota\nV1,1681010.12,4797991.07,322.00\n"
                                         "V2,1681740.55,4848812.34,51.30\n");
    const Outcome a = griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008", "--geoid",
                                 "egm96", "gnss.csv"});
    EXPECT_EQ(a.out, "code,rdn2008_lat,rdn2008_lon,rdn2008_h,rdn2008_H\r\n"
                     "S1,43.318700000,11.330600000,372.4000,324.2947\r\n"
                     "S2,43.773100000,11.256000000,94.1500,48.2456\r\n");
    EXPECT_EQ(a.err,
              "griv: --geoid egm96: /usr/share/proj/egm96_15.gtx, GTX model on wgs84 (taken from its "
              "name: --geoid-frame to say); EGM96 is good to about a metre in Italy, a national "
              "model to centimetres\n"
              "griv: 2 rows converted, 0 rejected; <key>_h ellipsoidal on each system's datum, "
              "<key>_H above the geoid /usr/share/proj/egm96_15.gtx\n");
    const Outcome b = griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008", "--geoid",
                                 "egm96", "--height", "orthometric", "quota.csv"});
    EXPECT_EQ(b.out, "code,rdn2008_lat,rdn2008_lon,rdn2008_h,rdn2008_H\r\n"
                     "S1,43.318700000,11.330600000,372.4000,324.2947\r\n");
    const Outcome c = griv(dir, {"convert", "--from", "gb-west", "--to", "rdn2008", "--geoid",
                                 "egm96", "--height", "orthometric", "gb.csv"});
    EXPECT_EQ(c.out, "code,rdn2008_lat,rdn2008_lon,rdn2008_h,rdn2008_H\r\n"
                     "V1,43.312847510,11.231705892,370.1729,322.0000\r\n"
                     "V2,43.769911907,11.257708540,97.2275,51.3000\r\n");
}

TEST_F(GeoidRuns, RowsOutsideAreRejectedOrWithFallbackConvertedWithAWarning) {
    griv_test::spit(dir.work / "pts.csv", "A,42.0,12.0,100\nB,45.5,12.0,100\nC,43.0,13.02,5\n");
    const Outcome r =
        griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008", "--geoid", "synth.gtx",
                   "pts.csv"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("pts.csv:2:2: outside the geoid synth.gtx\n"));
    EXPECT_THAT(r.err, HasSubstr("2 rows converted, 1 rejected"));
    const Outcome f =
        griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008", "--geoid", "synth.gtx",
                   "--geoid-fallback", "pts.csv"});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_THAT(f.err, HasSubstr("pts.csv:2: outside the geoid synth.gtx: no height above the "
                                 "geoid (--geoid-fallback)\n"));
    const auto rows = csv_records(f.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][0], "B");
    EXPECT_EQ(rows[2][3], "100.0000");  // its ellipsoidal height, converted
    EXPECT_EQ(rows[2][4], "");          // none above the geoid
    EXPECT_NE(rows[1][4], "");
    // Read above the geoid: without the model no ellipsoidal height either.
    const Outcome o =
        griv(dir, {"convert", "--from", "rdn2008", "--to", "rdn2008", "--geoid", "synth.gtx",
                   "--geoid-fallback", "--height", "orthometric", "pts.csv"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_THAT(o.err, HasSubstr("pts.csv:2: outside the geoid synth.gtx: converted without its "
                                 "height (--geoid-fallback)\n"));
    EXPECT_THAT(o.err, HasSubstr("heights read above the geoid"));
    const auto orows = csv_records(o.out);
    EXPECT_EQ(orows[2][3], "");
    EXPECT_EQ(orows[2][4], "");
    EXPECT_EQ(orows[1][4], "100.0000");
}

TEST_F(GeoidRuns, DamagedModelsAndMisusedOptionsEndWithStatusTwo) {
    griv_test::spit(dir.work / "pts.csv", "A,42.0,12.0,100\n");
    const std::string gtx = griv_test::slurp(dir.work / "smooth.gtx");
    griv_test::spit(dir.work / "cut.gtx", gtx.substr(0, gtx.size() - 8));
    struct Case {
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {{"--geoid", "cut.gtx"}, "griv: cut.gtx: damaged geoid model: "},
        {{"--geoid", "none.gtx"}, "cannot open none.gtx"},
        {{"--height", "orthometric"}, "--height orthometric needs --geoid"},
        {{"--geoid-fallback"}, "--geoid-fallback needs --geoid"},
        {{"--geoid", "smooth.gtx", "--profile", "classic"}, "--geoid works on the exact profile"},
        {{"--geoid", "smooth.gtx", "--geoid-frame", "bessel-roma"}, "which no geoid model is on"},
        {{"--geoid", "smooth.gtx", "--z", "orthometric"}, "--z is for GIS outputs"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert", "--from", "rdn2008", "--to", "wgs84"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("pts.csv");
        const Outcome r = griv(dir, args);
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(r.out, "") << c.message;
    }
    // Without a geoid nothing changes: no _H column, the usual last line.
    const Outcome plain = griv(dir, {"convert", "--from", "rdn2008", "--to", "wgs84", "pts.csv"});
    EXPECT_THAT(plain.out, Not(HasSubstr("_H")));
    EXPECT_THAT(plain.err, Not(HasSubstr("geoid")));
}

}  // namespace

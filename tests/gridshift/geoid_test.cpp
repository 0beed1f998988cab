// griv::Geoid against PROJ's cct +proj=vgridshift: EGM96 from PROJ's data and
// a synthetic model written here as GTX, as GeoTIFF by GDAL, as ISG and
// ESRI ASCII text (the text reader against PROJ on the same nodes, and
// against GDAL's own reading of them); the model's frame; heights above the
// geoid both ways; the points outside and the damaged files refused.
#include "griv/geoid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "gridshift/geoids.hpp"

namespace {

using geoids::LatLonH;
using geoids::Vgrid;
using griv::Coordinates;
using griv::Geoid;
using griv::SystemId;
using testing::HasSubstr;

SystemId sys(const char* name) { return *griv::find_system(name); }

constexpr double MM = 1e-3;

struct Models : testing::Test {
    void SetUp() override { tif = geoids::write_models(dir.path); }
    griv_test::TempDir dir;
    bool tif = false;
    std::filesystem::path at(const char* name) const { return dir.path / name; }
};

// Every format's undulations against cct's on the same file (the text
// formats against cct on the GTX of their nodes): 1e-6 m is cct's printing.
TEST_F(Models, UndulationsAgreeWithVgridshift) {
    std::vector<std::pair<std::string, std::filesystem::path>> cases = {
        {"smooth.gtx", at("smooth.gtx")}, {"synth.asc", at("smooth.gtx")},
        {"synth.isg", at("smooth.gtx")}};
    if (tif) {
        cases.push_back({"synth.tif", at("synth.tif")});
        // A name PROJ's grid list would misread (a comma, quotes, a leading
        // '@'): PROJ is handed the file itself, never the name.
        std::filesystem::copy_file(at("synth.tif"), at("@a,b \"c\".tif"));
        cases.push_back({"@a,b \"c\".tif", at("synth.tif")});
    }
    const auto ref = geoids::cct(at("smooth.gtx"), geoids::INSIDE, Vgrid::Undulation);
    for (const auto& [file, oracle] : cases) {
        const Geoid g(at(file.c_str()).string());
        const auto want = geoids::cct(oracle, geoids::INSIDE, Vgrid::Undulation);
        for (std::size_t i = 0; i < geoids::INSIDE.size(); ++i) {
            const LatLonH& p = geoids::INSIDE[i];
            ASSERT_TRUE(want[i]) << file << " point " << i;
            const auto n = g.undulation(p.lat, p.lon);
            ASSERT_TRUE(n) << file << " point " << i;
            EXPECT_NEAR(*n, *want[i], 1.5e-6) << file << " point " << i;
            EXPECT_NEAR(*n, *ref[i], 1.5e-6) << file << " point " << i;
        }
    }
    if (!tif) GTEST_SKIP() << "no GeoTIFF: gdal-bin is missing";
}

// A node reads back its value; the text reader and GDAL's reading of the
// same ESRI ASCII file (gdal_translate to GTX, then cct) agree.
TEST_F(Models, TextModelsReadAsGdalReadsThem) {
    const Geoid isg(at("synth.isg").string());
    // The text keeps 9 significant digits of the float.
    EXPECT_NEAR(*isg.undulation(42.0, 12.0), geoids::node_value(10, 20), 1e-7);
    // GDAL 3.6 reads no ISG file of this form: the ESRI ASCII file alone.
    for (const char* name : {"synth.asc"}) {
        int status = 0;
        const auto out = at("from_gdal.gtx");
        griv_test::command_output("gdal_translate -q -ot Float32 -of GTX '" + at(name).string() + "' '" +
                                      out.string() + "' 2>&1",
                                  &status);
        if (status != 0) GTEST_SKIP() << "gdal_translate cannot make GTX";
        const Geoid g(at(name).string());
        const auto want = geoids::cct(out, geoids::INSIDE, Vgrid::Undulation);
        for (std::size_t i = 0; i < geoids::INSIDE.size(); ++i) {
            ASSERT_TRUE(want[i]) << name << " point " << i;
            EXPECT_NEAR(*g.undulation(geoids::INSIDE[i].lat, geoids::INSIDE[i].lon), *want[i],
                        1.5e-6)
                << name << " point " << i;
        }
    }
}

// An ISG header in dms reads as the same grid as in decimal degrees.
TEST_F(Models, IsgHeaderInDegreesMinutesSeconds) {
    std::string text = geoids::isg_text();
    const auto set = [&](const std::string& key, const std::string& value) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        text.replace(at, text.find('\n', at) - at, key + " : " + value);
    };
    set("coord units", "dms");
    set("lat min", "41\xc2\xb0" "00'00\"");
    set("lat max", "44\xc2\xb0" "00'00\"");
    set("lon min", "10\xc2\xb0" "00'00\"");
    set("lon max", "14\xc2\xb0" "00'00\"");
    set("delta lat", "0\xc2\xb0" "06'00\"");
    set("delta lon", "0\xc2\xb0" "06'00\"");
    griv_test::spit(at("dms.isg"), text);
    const Geoid dms(at("dms.isg").string()), deg(at("synth.isg").string());
    for (const LatLonH& p : geoids::INSIDE)
        EXPECT_NEAR(*dms.undulation(p.lat, p.lon), *deg.undulation(p.lat, p.lon), 1e-9);
}

// EGM96 of Debian's proj-data, found by name: undulations and heights both
// ways against cct on the same file, over the area.
TEST(Egm96, AgreesWithVgridshift) {
    std::string path;
    try {
        path = griv::geoid_path("egm96");
    } catch (const griv::GeoidFileError&) {
        GTEST_SKIP() << "no egm96_15.gtx: proj-data is missing";
    }
    EXPECT_THAT(path, HasSubstr("egm96_15.gtx"));
    const Geoid g(path);
    EXPECT_EQ(g.frame_datum(), "wgs84");
    EXPECT_TRUE(g.frame_inferred());
    std::vector<LatLonH> pts;
    for (double lat = 41.6; lat <= 44.0; lat += 0.3)
        for (double lon = 10.5; lon <= 13.5; lon += 0.37) pts.push_back({lat, lon, 512.25});
    const auto n = geoids::cct(path, pts, Vgrid::Undulation);
    const auto fwd = geoids::cct(path, pts, Vgrid::Forward);
    const auto inv = geoids::cct(path, pts, Vgrid::Inverse);
    const SystemId wgs = sys("wgs84");
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Coordinates p{pts[i].lat, pts[i].lon, pts[i].h};
        EXPECT_NEAR(*g.undulation(p.c1, p.c2), *n[i], MM / 1000) << i;
        EXPECT_NEAR(*g.orthometric(wgs, p), *fwd[i], MM / 1000) << i;
        EXPECT_NEAR(*g.ellipsoidal(wgs, p), *inv[i], MM / 1000) << i;
    }
}

// A height above the geoid is the point's, whatever system it comes in; the
// frame decides where the model is read; ellipsoidal() undoes orthometric().
// EGM96's GTX is read whole into memory and interpolated as PROJ's
// vgridshift interpolates it: the same undulations to cct's 12 printed
// decimals, over Italy and round the world (across its last column, next to
// its first, at 180 degrees; by the poles).
TEST(Egm96, ReadInMemoryItIsVgridshiftToThePicometre) {
    std::string path;
    try {
        path = griv::geoid_path("egm96");
    } catch (const griv::GeoidFileError&) {
        GTEST_SKIP() << "no egm96_15.gtx: proj-data is missing";
    }
    const Geoid g(path);
    EXPECT_EQ(g.format(), "GTX");
    std::vector<LatLonH> pts;
    std::uint64_t state = 29;
    const auto next = [&] {  // a fixed sequence in [0, 1)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 1500; ++i) pts.push_back({35.0 + 13.0 * next(), 5.0 + 15.0 * next(), 0});
    for (int i = 0; i < 500; ++i) pts.push_back({-89.9 + 179.8 * next(), -180.0 + 360.0 * next(), 0});
    for (const double lon : {-180.0, -179.99, 179.8, 179.875, 179.999, 180.0})
        for (const double lat : {-89.95, -12.3, 0.0, 43.21, 89.95}) pts.push_back({lat, lon, 0});
    const auto want = geoids::cct(path, pts, Vgrid::Undulation, 12);
    ASSERT_EQ(want.size(), pts.size());
    double worst = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        ASSERT_TRUE(want[i]) << pts[i].lat << " " << pts[i].lon;
        const std::optional<double> n = g.undulation(pts[i].lat, pts[i].lon);
        ASSERT_TRUE(n) << pts[i].lat << " " << pts[i].lon;
        worst = std::max(worst, std::fabs(*n - *want[i]));
        EXPECT_NEAR(*n, *want[i], 1e-9) << pts[i].lat << " " << pts[i].lon;
    }
    std::printf("EGM96 in memory against cct -d 12: %.2g m at most\n", worst);
}

TEST_F(Models, HeightsFollowTheFrame) {
    const Geoid on_rdn(at("smooth.gtx").string());
    EXPECT_EQ(on_rdn.frame_datum(), "rdn2008");  // not an EGM name
    const Geoid on_roma(at("smooth.gtx").string(), "gb-west");
    EXPECT_EQ(on_roma.frame_datum(), "roma40");
    const SystemId rdn = sys("rdn2008"), utm = sys("rdn2008-utm32"), gb = sys("gb-west"),
                   r40 = sys("roma40");
    const Coordinates p{43.3175, 11.3323, 372.4};
    const Coordinates in_utm = griv::convert(rdn, p, utm), in_gb = griv::convert(rdn, p, gb);
    const double h = *on_rdn.orthometric(rdn, p);
    EXPECT_NEAR(*on_rdn.orthometric(utm, in_utm), h, 1e-6);
    EXPECT_NEAR(*on_rdn.orthometric(gb, in_gb), h, 1e-6);
    // On roma40 the model is read at the point's Roma 1940 latitude and
    // longitude (cct there) and taken from its Roma 1940 height.
    const Coordinates q = griv::convert(rdn, p, r40);
    const auto n = geoids::cct(at("smooth.gtx"), {{q.c1, q.c2, 0}}, Vgrid::Undulation);
    EXPECT_NEAR(*on_roma.orthometric(gb, in_gb), q.h - *n[0], 1e-5);
    EXPECT_GT(std::fabs(*on_roma.orthometric(gb, in_gb) - h), 0.5);  // datums 40 m apart
    for (const Geoid* g : {&on_rdn, &on_roma})
        for (const LatLonH& x : geoids::INSIDE) {
            const Coordinates a = griv::convert(rdn, {x.lat, x.lon, x.h}, gb);
            if (std::fabs(x.lat - 44.0) < 0.01 || std::fabs(x.lon - 14.0) < 0.01 ||
                std::fabs(x.lat - 41.0) < 0.01 || std::fabs(x.lon - 10.0) < 0.01)
                continue;  // by the edge a roma40 position may fall outside
            const double H = *g->orthometric(gb, a);
            EXPECT_NEAR(*g->ellipsoidal(gb, {a.c1, a.c2, H}), a.h, 1e-7);
        }
    EXPECT_TRUE(std::isnan(*on_rdn.orthometric(rdn, {p.c1, p.c2, NAN})));
    EXPECT_THROW(Geoid(at("smooth.gtx").string(), "bessel-genova"), griv::GeoidFrameError);
    EXPECT_THROW(Geoid(at("smooth.gtx").string(), "mars"), griv::GeoidFrameError);
}

// Outside the model: no undulation; next to a node without a value, none in
// a text model, and what PROJ makes of it in a GTX file.
TEST_F(Models, OutsideAndHolesHaveNoUndulation) {
    griv_test::spit(at("hole.asc"), geoids::esri_text(true));
    for (const char* name : {"synth.gtx", "synth.asc", "synth.isg", "hole.asc"}) {
        const Geoid g(at(name).string());
        EXPECT_FALSE(g.undulation(44.2, 12.0)) << name;
        EXPECT_FALSE(g.undulation(42.0, 9.9)) << name;
        EXPECT_FALSE(g.orthometric(sys("rdn2008"), {45.0, 12.0, 10.0})) << name;
        EXPECT_FALSE(g.ellipsoidal(sys("rdn2008"), {45.0, 12.0, 10.0})) << name;
        EXPECT_TRUE(g.undulation(44.0, 14.0)) << name;  // the north-east node
    }
    const Geoid hole(at("hole.asc").string());
    EXPECT_FALSE(hole.undulation(43.05, 13.05));
    EXPECT_FALSE(hole.undulation(42.95, 12.95));
    EXPECT_TRUE(hole.undulation(42.85, 12.85));
    const Geoid g(at("synth.gtx").string());
    const std::vector<LatLonH> near = {{43.05, 13.05, 0}, {42.95, 12.93, 0}, {42.85, 12.85, 0}};
    const auto want = geoids::cct(at("synth.gtx"), near, Vgrid::Undulation);
    for (std::size_t i = 0; i < near.size(); ++i) {
        const auto n = g.undulation(near[i].lat, near[i].lon);
        ASSERT_EQ(n.has_value(), want[i].has_value()) << i;
        if (n) {
            EXPECT_NEAR(*n, *want[i], 1.5e-6) << i;
        }
    }
}

// Damaged files are refused with their reason.
TEST_F(Models, DamagedModelsAreRefusedWithTheirReason) {
    const std::string gtx = griv_test::slurp(at("smooth.gtx"));
    const std::string asc = geoids::esri_text(), isg = geoids::isg_text();
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::string bad_header = gtx;
    bad_header[16] = '\xff';  // the latitude step a NaN
    std::string bad_value = asc;
    bad_value.replace(bad_value.rfind(' '), 1, " x");
    std::string isg_bounds = isg;
    const std::size_t lat_max = isg_bounds.find("lat max");
    isg_bounds.replace(lat_max, isg_bounds.find('\n', lat_max) - lat_max, "lat max : 47.55555");
    const Case cases[] = {
        {"cut.gtx", gtx.substr(0, gtx.size() - 100), "(truncated)"},
        {"short.gtx", gtx.substr(0, 20), "shorter than a GTX header"},
        {"nan.gtx", bad_header, "not a latitude-longitude grid"},
        {"cut.asc", asc.substr(0, asc.size() - 200), "it ends after"},
        {"long.asc", asc + "1.0\n", "more values than"},
        {"bad.asc", bad_value, "is not a number"},
        {"nohead.asc", asc.substr(asc.find("NODATA")), "lacks one of"},
        {"key.asc", "colour red\n" + asc, "unknown header key \"colour\""},
        {"bounds.isg", isg_bounds, "bounds, step and count do not agree"},
        {"plain.isg", asc, "not an ISG file"},
        {"junk.tif", "II*\0 not a tiff", "PROJ cannot read it as a vertical grid"},
    };
    for (const Case& c : cases) {
        griv_test::spit(at(c.name), c.bytes);
        try {
            Geoid g(at(c.name).string());
            ADD_FAILURE() << c.name << " was read";
        } catch (const griv::GeoidFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.name;
            EXPECT_THAT(e.what(), HasSubstr(c.name));
        }
    }
    EXPECT_THROW(Geoid(at("none.gtx").string()), griv::GeoidFileError);
    EXPECT_THROW(Geoid(dir.path.string()), griv::GeoidFileError);
}

// The file named is opened, never one of PROJ's search path: a bare name
// that is no file here is refused although PROJ's data holds it.
TEST(GeoidPath, OpensOnlyTheFileNamed) {
    const std::filesystem::path here = std::filesystem::current_path();
    griv_test::TempDir dir;
    std::filesystem::current_path(dir.path);
    EXPECT_THROW(Geoid("egm96_15.gtx"), griv::GeoidFileError);
    EXPECT_EQ(griv::geoid_path("some/model.gtx"), "some/model.gtx");
    std::filesystem::current_path(here);
}

}  // namespace

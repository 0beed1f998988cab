// Systems files: a row written in a file is the system the catalogue has
// (cat-siena, gb-west and rdn2008-utm32 again, to the last bit, both
// profiles); a new origin with a false origin is GeographicLib's geodesic
// Cassini-Soldner on Bessel; a file with a fault names its line and adds
// nothing; fifty systems in one catalogue convert together. The set type of
// the catalogue's rows holds any number of them.
#include <gtest/gtest.h>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chains/catalogue.hpp"
#include "griv/griv.hpp"

namespace {

using griv::Coordinates;
using griv::Profile;
using griv::SystemId;

constexpr double DEG = M_PI / 180.0;

// Leaves the built-in catalogue behind, whatever the test loaded.
struct UserSystems : ::testing::Test {
    void TearDown() override { griv::load_systems_text(R"({"systems": []})", "none.json"); }
};

SystemId id(const char* key) {
    const auto found = griv::find_system(key);
    EXPECT_TRUE(found) << key;
    return found.value_or(SystemId{0});
}

// The built-in rows as a file writes them: their sexagesimal angles as
// "D M S" text, each counted from a meridian of its own choice.
const char* const AGAIN = R"({"systems": [
  {"key": "siena-again", "name": "Siena Torre del Mangia",
   "projection": "cassini-soldner", "datum": "bessel-genova",
   "latitude": "43 19 03.126", "longitude": "2 24 39.027", "meridian": "genova"},
  {"key": "siena-own-meridian", "projection": "cassini-soldner", "datum": "bessel-genova",
   "latitude": "43 19 03.126", "longitude": "2 24 39.027"},
  {"key": "gb-west-again", "projection": "transverse-mercator", "datum": "roma40",
   "longitude": "-3 27 08.4", "meridian": "monte-mario", "scale": 0.9996,
   "false_easting": 1500000, "area": {"south": 36.53, "west": 5.93, "north": 47.04, "east": 12.0}},
  {"key": "utm32-again", "projection": "transverse-mercator", "datum": "rdn2008",
   "longitude": "9 0 0", "meridian": "greenwich", "scale": 0.9996, "false_easting": 500000,
   "area": {"south": 36.53, "west": 5.93, "north": 47.04, "east": 12.0}}
]})";

// Tuscan points: 60 km about Siena, heights to 1500 m.
std::vector<Coordinates> tuscany(int n) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> lat(42.8, 43.8), lon(10.6, 12.0), h(0.0, 1500.0);
    std::vector<Coordinates> out;
    for (int i = 0; i < n; ++i) out.push_back({lat(gen), lon(gen), h(gen)});
    return out;
}

TEST_F(UserSystems, AFileRowIsTheBuiltInSystemToTheLastBit) {
    griv::load_systems_text(AGAIN, "again.json");
    const SystemId wgs84 = id("wgs84");
    const struct {
        const char* builtin;
        const char* again;
    } pairs[] = {{"cat-siena", "siena-again"},
                 {"cat-siena", "siena-own-meridian"},
                 {"gb-west", "gb-west-again"},
                 {"rdn2008-utm32", "utm32-again"}};
    for (const Profile profile : {Profile::Exact, Profile::Classic})
        for (const auto& p : pairs) {
            SCOPED_TRACE(std::string(p.again) +
                         (profile == Profile::Exact ? " exact" : " classic"));
            const SystemId a = id(p.builtin), b = id(p.again);
            for (const Coordinates& w : tuscany(50)) {
                const griv::Result ra = griv::convert_full(wgs84, w, a, 5, profile);
                const griv::Result rb = griv::convert_full(wgs84, w, b, 5, profile);
                ASSERT_EQ(ra.coord.c1, rb.coord.c1);
                ASSERT_EQ(ra.coord.c2, rb.coord.c2);
                ASSERT_EQ(ra.coord.h, rb.coord.h);
                ASSERT_EQ(std::isnan(ra.convergence), std::isnan(rb.convergence));
                if (!std::isnan(ra.convergence)) {
                    ASSERT_EQ(ra.convergence, rb.convergence);
                    ASSERT_EQ(ra.scale, rb.scale);
                }
                ASSERT_EQ(ra.in_area, rb.in_area);
                // And back: the same point from either.
                const Coordinates ba = griv::convert(a, ra.coord, wgs84, profile);
                const Coordinates bb = griv::convert(b, rb.coord, wgs84, profile);
                ASSERT_EQ(ba.c1, bb.c1);
                ASSERT_EQ(ba.c2, bb.c2);
            }
        }
    // The library's PROJ definition differs by nothing but the name.
    EXPECT_EQ(griv::proj_string(id("cat-siena")), griv::proj_string(id("siena-again")));
    EXPECT_EQ(griv::proj_string(id("gb-west")), griv::proj_string(id("gb-west-again")));
    EXPECT_EQ(griv::info(id("siena-again")).description, "Siena Torre del Mangia");
    EXPECT_EQ(griv::info(id("siena-again")).datum, "bessel-genova");
}

// A made-up origin of the test (not a cadastral one): 42°37'30.25" N,
// 0°35'10.5" E of Monte Mario on Bessel Roma, false origin 30 km east and
// 50 km north. Points out to 100 km agree with GeographicLib's geodesic
// Cassini-Soldner on the Bessel ellipsoid, in the datum's own longitudes,
// within 10 nm, both ways.
TEST_F(UserSystems, ANewOriginIsGeographicLibsCassiniSoldner) {
    griv::load_systems_text(R"({"systems": [
      {"key": "test-origin", "projection": "cassini-soldner", "datum": "bessel-roma",
       "latitude": "42 37 30.25", "longitude": "0 35 10.5", "meridian": "monte-mario",
       "false_easting": 30000, "false_northing": 50000}]})",
                            "origin.json");
    const SystemId origin = id("test-origin"), bessel = id("bessel-roma");
    const double lat0 = 42 + 37 / 60.0 + 30.25 / 3600, lon0 = 35 / 60.0 + 10.5 / 3600;
    const GeographicLib::Geodesic geod(6377397.155, 1 / 299.1528128);
    const GeographicLib::CassiniSoldner oracle(lat0, lon0, geod);
    double worst = 0, worst_back = 0;
    for (int i = 0; i < 72; ++i)
        for (const double r : {1e3, 20e3, 60e3, 100e3}) {
            const double az = (i * 5.0 + 2.0) * DEG;
            double lat = 0, lon = 0, x = 0, y = 0;
            oracle.Reverse(r * std::sin(az), r * std::cos(az), lat, lon);
            oracle.Forward(lat, lon, x, y);
            // On the datum; the system's X north, Y east.
            const Coordinates c = griv::convert(bessel, {lat, lon, 100.0}, origin);
            worst = std::fmax(worst, std::hypot(c.c1 - (y + 50000.0), c.c2 - (x + 30000.0)));
            const Coordinates g = griv::convert(origin, {y + 50000.0, x + 30000.0, 100.0}, bessel);
            double s12 = 0;
            geod.Inverse(lat, lon, g.c1, g.c2, s12);
            worst_back = std::fmax(worst_back, s12);
        }
    EXPECT_LT(worst, 1e-8);
    EXPECT_LT(worst_back, 1e-8);
    // Its area: 120 km about the origin, on Greenwich longitudes.
    const griv::Area a = griv::info(origin).area;
    EXPECT_NEAR((a.south + a.north) / 2, lat0, 1e-9);
    EXPECT_NEAR((a.west + a.east) / 2, lon0 + 12 + 27 / 60.0 + 8.4 / 3600, 1e-9);
    // The PROJ string carries the false origin.
    const std::string proj = griv::proj_string(origin);
    EXPECT_NE(proj.find("+x_0=30000 +y_0=50000"), std::string::npos) << proj;
}

// A datum given by its own seven parameters to Roma 1940: Bessel Roma's set
// (the catalogue's, in arc seconds and ppm) with Monte Mario's origin on it
// is cat-roma again, within the few tenths of a millimetre by which the
// catalogue's separately fitted set back from Roma 1940 differs from this
// set's inverse; a second origin names the datum by its key.
TEST_F(UserSystems, ADatumOfTheFileCarriesItsOwnSevenParameters) {
    const griv::ShiftParams& p = griv::SHIFT_PARAMS(griv::BES_RS_RM4);
    const double arcsec = M_PI / 648000.0;
    char file[1200];
    std::snprintf(file, sizeof file, R"({"systems": [
      {"key": "roma-own-datum", "projection": "cassini-soldner",
       "datum": {"key": "bessel-roma-again", "ellipsoid": "bessel",
                 "to_roma40": {"tx": %.17g, "ty": %.17g, "tz": %.17g,
                               "rx": %.17g, "ry": %.17g, "rz": %.17g, "ds": %.17g}},
       "latitude": "41 55 24.585", "longitude": "0 0 0", "meridian": "monte-mario"},
      {"key": "roma-shifted", "projection": "cassini-soldner", "datum": "bessel-roma-again",
       "latitude": "41 55 24.585", "longitude": "0 0 0", "false_easting": 1000}]})",
                  p.TX, p.TY, p.TZ, p.rx / arcsec, p.ry / arcsec, p.rz / arcsec, (p.K - 1.0) * 1e6);
    griv::load_systems_text(file, "datum.json");
    EXPECT_EQ(griv::info(id("roma-own-datum")).datum, "bessel-roma-again");
    const SystemId wgs84 = id("wgs84"), ref = id("cat-roma"), own = id("roma-own-datum");
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> lat(41.2, 42.6), lon(11.6, 13.3), h(0.0, 1500.0);
    for (const Profile profile : {Profile::Exact, Profile::Classic}) {
        double worst = 0, back = 0;
        for (int i = 0; i < 50; ++i) {
            const Coordinates w{lat(gen), lon(gen), h(gen)};
            const Coordinates a = griv::convert(wgs84, w, ref, profile);
            const Coordinates b = griv::convert(wgs84, w, own, profile);
            worst = std::fmax(worst, std::hypot(a.c1 - b.c1, a.c2 - b.c2));
            const Coordinates s = griv::convert(wgs84, w, id("roma-shifted"), profile);
            EXPECT_NEAR(s.c2 - b.c2, 1000.0, 1e-9);
            EXPECT_EQ(s.c1, b.c1);
            // There and back on the datum of the file: the exact profile to
            // nanometres.
            const Coordinates r = griv::convert(own, b, wgs84, profile);
            back = std::fmax(back, std::hypot((r.c1 - w.c1) * 111e3, (r.c2 - w.c2) * 82e3));
        }
        // The classic profile's WGS84 sets alone leave up to 26 mm on a round trip.
        EXPECT_LT(worst, profile == Profile::Exact ? 1e-3 : 2e-3);
        EXPECT_LT(back, profile == Profile::Exact ? 1e-8 : 3e-2);
    }
}

// The longitude of one origin counted from each meridian the file knows:
// the same system within a picometre.
TEST_F(UserSystems, EveryMeridianNamesTheSameOrigin) {
    griv::load_systems_text(R"({"systems": [
      {"key": "o-genova", "projection": "cassini-soldner", "datum": "bessel-genova",
       "latitude": "43 19 03.126", "longitude": "2 24 39.027", "meridian": "genova"},
      {"key": "o-mm", "projection": "cassini-soldner", "datum": "bessel-genova",
       "latitude": "43 19 03.126", "longitude": "-1 07 12.104", "meridian": "monte-mario"},
      {"key": "o-castanea", "projection": "cassini-soldner", "datum": "bessel-genova",
       "latitude": "43 19 03.126", "longitude": "-4 11 18.259", "meridian": "castanea"},
      {"key": "o-greenwich", "projection": "cassini-soldner", "datum": "bessel-genova",
       "latitude": 43.317535, "longitude": "11 19 56.296", "meridian": "greenwich"}]})",
                            "meridians.json");
    const SystemId wgs84 = id("wgs84"), ref = id("cat-siena");
    for (const char* key : {"o-genova", "o-mm", "o-castanea", "o-greenwich"}) {
        SCOPED_TRACE(key);
        for (const Coordinates& w : tuscany(10)) {
            const Coordinates a = griv::convert(wgs84, w, ref),
                              b = griv::convert(wgs84, w, id(key));
            EXPECT_NEAR(a.c1, b.c1, 1e-6);
            EXPECT_NEAR(a.c2, b.c2, 1e-6);
        }
    }
}

// Each fault: its line and reason; the catalogue as it was after it (the
// good row before the fault is not there either).
TEST_F(UserSystems, AFaultNamesItsLineAndAddsNothing) {
    const std::size_t before = griv::systems().size();
    const std::string good =
        "{\"systems\": [\n"
        "  {\"key\": \"good-one\", \"projection\": \"cassini-soldner\",\n"
        "   \"datum\": \"bessel-roma\", \"latitude\": \"42 0 0\",\n"
        "   \"longitude\": \"0 10 0\"},\n";
    const struct {
        const char* row;  // the fourth row of the file and on
        int line;
        const char* says;
    } cases[] = {
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": "bessel-pisa", "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "unknown datum \"bessel-pisa\""},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": "wgs84", "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "oriented on bessel-genova, bessel-roma, bessel-castanea or a datum of the file"},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": {"key": "d1", "to_roma40": {"tx": 1, "ty": 2, "tz": 3, "rx": 0, "ry": 0, "rz": 0, "ds": 0, "dz": 1}}, "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "unknown field \"to_roma40.dz\""},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": {"key": "bessel-roma", "to_roma40": {"tx": 1, "ty": 2, "tz": 3, "rx": 0, "ry": 0, "rz": 0, "ds": 0}}, "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "duplicate datum key \"bessel-roma\""},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": {"key": "d1", "to_roma40": {"tx": 1, "ty": 2, "tz": 3, "rx": 0, "ry": 0, "rz": 0}}, "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "needs \"ds\""},
        {"{\"key\": \"x1\", \"projection\": \"cassini-soldner\", \"datum\": \"bessel-roma\",\n"
         "\"latitude\": \"91 0 0\", \"longitude\": \"0 0 0\"}",
         6, "latitude out of range"},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": "bessel-roma", "latitude": "42 61 0", "longitude": "0 0 0"})",
         5, "bad number: \"latitude\""},
        {R"({"key": "good-one", "projection": "cassini-soldner", "datum": "bessel-roma", "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "duplicate key \"good-one\""},
        {R"({"key": "cat-aquila", "projection": "cassini-soldner", "datum": "bessel-roma", "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "duplicate key \"cat-aquila\""},
        {"{\"key\": \"x1\", \"projection\": \"cassini-soldner\", \"datum\": \"bessel-roma\",\n"
         "\"latitude\": \"42 0 0\", \"longitude\": \"0 0 0\",\n\"origin\": 3}",
         7, "unknown field \"origin\""},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": "bessel-roma", "latitude": "42 0 0", "longitude": "0 0 0", "false_easting": "30000"})",
         5, "bad number: \"false_easting\""},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": "bessel-roma", "latitude": "42 0 0", "longitude": "0 0 0", "false_easting": 3e})",
         5, "not JSON"},
        {R"({"key": "x1", "projection": "lambert", "datum": "bessel-roma", "latitude": "42 0 0", "longitude": "0 0 0"})",
         5, "unknown projection"},
        {R"({"key": "x1", "projection": "transverse-mercator", "datum": "ed50", "longitude": 10, "scale": 0.9996})",
         5, "needs its \"area\""},
        {R"({"key": "x1", "projection": "cassini-soldner", "datum": "bessel-roma", "longitude": "0 0 0"})",
         5, "needs \"latitude\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string text = good + "  " + c.row + "\n]}\n";
        try {
            griv::load_systems_text(text, "bad.json");
            ADD_FAILURE() << "loaded";
        } catch (const griv::SystemsFileError& e) {
            EXPECT_EQ(e.file, "bad.json");
            EXPECT_EQ(e.line, c.line) << e.what();
            const std::string prefix = "bad.json:" + std::to_string(c.line) + ": ";
            EXPECT_EQ(std::string(e.reason()).rfind(prefix, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.reason()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(griv::systems().size(), before);
        EXPECT_FALSE(griv::find_system("good-one"));
    }
    EXPECT_THROW(griv::load_systems("/nonexistent/systems.json"), griv::FileFailure);
}

// Fifty user origins after the built-in rows: every one converts in one
// call with the rest (convert_all and convert_some over all of them) to the
// numbers it gives alone, and a second load replaces them.
TEST_F(UserSystems, FiftySystemsConvertTogether) {
    std::string file = R"({"systems": [)";
    for (int i = 0; i < 50; ++i) {
        char row[320];
        std::snprintf(
            row, sizeof row,
            R"(%s{"key": "o%02d", "projection": "cassini-soldner", "datum": "%s",)"
            R"( "latitude": "%d %02d 0", "longitude": "%s0 %02d 0", "false_easting": %d})",
            i ? "," : "", i, i % 2 ? "bessel-roma" : "bessel-genova", 42 + i % 3, i,
            i % 4 ? "" : "-", 59 - i, i * 1000);
        file += row;
    }
    file += "]}";
    griv::load_systems_text(file, "fifty.json");
    const std::size_t n = griv::systems().size();
    ASSERT_EQ(n, static_cast<std::size_t>(griv::SYSTEM_COUNT) + 50);
    const SystemId wgs84 = id("wgs84");
    const Coordinates p{42.9, 12.3, 250.0};
    for (const Profile profile : {Profile::Exact, Profile::Classic}) {
        const std::vector<griv::Result> all = griv::convert_all(wgs84, p, 5, profile);
        ASSERT_EQ(all.size(), n);
        std::vector<SystemId> wanted;
        for (std::size_t i = griv::SYSTEM_COUNT; i < n; i += 3)
            wanted.push_back(SystemId{static_cast<std::uint16_t>(i)});
        std::vector<griv::Result> some(n);
        griv::convert_some(wgs84, p, wanted, some, 5, profile);
        for (std::size_t i = griv::SYSTEM_COUNT; i < n; ++i) {
            const SystemId s{static_cast<std::uint16_t>(i)};
            const griv::Result alone = griv::convert_full(wgs84, p, s, 5, profile);
            ASSERT_EQ(all[i].coord.c1, alone.coord.c1) << i;
            ASSERT_EQ(all[i].coord.c2, alone.coord.c2) << i;
            if ((i - griv::SYSTEM_COUNT) % 3 == 0) {
                ASSERT_EQ(some[i].coord.c1, alone.coord.c1) << i;
            }
        }
    }
    griv::load_systems_text(AGAIN, "again.json");
    EXPECT_EQ(griv::systems().size(), static_cast<std::size_t>(griv::SYSTEM_COUNT) + 4);
    EXPECT_FALSE(griv::find_system("o07"));
}

TEST(SystemSet, HoldsRowsPastEveryWord) {
    griv::SystemSet s;
    const int rows[] = {0, 31, 32, 63, 64, 127, 128, 200, 1000};
    for (int r : rows) s.insert(r);
    int seen = 0;
    for (int i = 0; i < s.bound(); ++i) seen += s.contains(i) ? 1 : 0;
    EXPECT_EQ(seen, static_cast<int>(std::size(rows)));
    for (int r : rows) EXPECT_TRUE(s.contains(r)) << r;
    for (int r : {1, 30, 33, 65, 129, 999, 1001, 5000}) EXPECT_FALSE(s.contains(r)) << r;
    const griv::SystemSet first = griv::SystemSet::first(130);
    EXPECT_TRUE(first.contains(129));
    EXPECT_FALSE(first.contains(130));
}

}  // namespace

// The public interface against outside sources: GeographicLib's exact
// transverse Mercator and Cassini-Soldner, the worked example of the README
// (the dialogue's printed figures), and the names EPSG gives the systems.
#include <gtest/gtest.h>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "griv/griv.hpp"

namespace {

using griv::Coordinates;
using griv::SystemId;

SystemId sys(const char* name) {
    const auto id = griv::find_system(name);
    if (!id) throw std::runtime_error(std::string("no system ") + name);
    return *id;
}

double dms(int d, int m, double s) { return d + m / 60.0 + s / 3600.0; }

TEST(Library, NamesKeysEpsgAndLetters) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"wgs84", "wgs84"},
        {"EPSG:4326", "wgs84"},
        {"epsg:32633", "utm33-wgs84"},
        {" UTM33-WGS84 ", "utm33-wgs84"},
        {"A", "roma40-mm"},
        {"a", "roma40-mm"},
        {"EPSG:4265", "roma40"},
        {"EPSG:3003", "gb-west"},
        {"J", "mgrs-ed50"},
        {"w", "cat-v-palombo"},
        {"mgrs-wgs84", "mgrs-wgs84"},
        {"EPSG:23032", "utm32-ed50"},
    };
    for (const auto& c : cases) {
        const auto id = griv::find_system(c.name);
        ASSERT_TRUE(id) << c.name;
        EXPECT_EQ(griv::info(*id).key, c.key) << c.name;
    }
    for (const char* bad :
         {"", "K", "Z", "EPSG:", "EPSG:99999", "EPSG:4326x", "wgs", "utm34-wgs84"})
        EXPECT_FALSE(griv::find_system(bad)) << bad;
    EXPECT_EQ(griv::systems().size(), 32u);
}

// The column model: names, units and decimals of each kind, each system once
// however often and by whatever name it is given, and the values each
// column reads from a result.
TEST(Library, ColumnsNameEachSystemsValuesOnce) {
    using V = griv::Column::Value;
    struct Expected {
        const char* name;
        const char* system;
        V value;
        const char* unit;
        int decimals;
    };
    const Expected want[] = {
        {"gb-west_e", "gb-west", V::C1, "m", 4},
        {"gb-west_n", "gb-west", V::C2, "m", 4},
        {"gb-west_h", "gb-west", V::H, "m", 4},
        {"gb-west_conv", "gb-west", V::Convergence, "deg", 9},
        {"gb-west_k", "gb-west", V::Scale, "1", 9},
        {"wgs84_lat", "wgs84", V::C1, "deg", 9},
        {"wgs84_lon", "wgs84", V::C2, "deg", 9},
        {"wgs84_h", "wgs84", V::H, "m", 4},
        {"mgrs-ed50", "mgrs-ed50", V::Mgrs, "", 0},
        {"cat-siena_x", "cat-siena", V::C1, "m", 4},
        {"cat-siena_y", "cat-siena", V::C2, "m", 4},
        {"cat-siena_h", "cat-siena", V::H, "m", 4},
    };
    // gb-west three times (key, menu letter, EPSG code), wgs84 twice.
    const std::vector<SystemId> named = {sys("gb-west"),   sys("B"),         sys("EPSG:3003"),
                                         sys("wgs84"),     sys("mgrs-ed50"), sys("EPSG:4326"),
                                         sys("cat-siena"), sys("gb-west")};
    const std::vector<griv::Column> cols = griv::columns_of(named);
    ASSERT_EQ(cols.size(), std::size(want));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].name, want[i].name) << i;
        EXPECT_EQ(cols[i].system, sys(want[i].system)) << want[i].name;
        EXPECT_EQ(cols[i].value, want[i].value) << want[i].name;
        EXPECT_EQ(cols[i].unit, want[i].unit) << want[i].name;
        EXPECT_EQ(cols[i].decimals, want[i].decimals) << want[i].name;
    }
    EXPECT_EQ(griv::distinct_systems(named),
              (std::vector<SystemId>{sys("gb-west"), sys("wgs84"), sys("mgrs-ed50"),
                                     sys("cat-siena")}));
    // Every system's columns: the suffixes of its kind after its key.
    for (const griv::SystemInfo& s : griv::systems()) {
        const SystemId id = sys(std::string(s.key).c_str());
        const std::vector<griv::Column> own = griv::columns_of(std::vector<SystemId>{id});
        const auto suffixes = griv::column_suffixes(s.kind);
        ASSERT_EQ(own.size(), s.kind == griv::Kind::Mgrs ? 1u : suffixes.size()) << s.key;
        for (std::size_t i = 0; i < suffixes.size(); ++i)
            EXPECT_EQ(own[i].name, std::string(s.key) + "_" + std::string(suffixes[i]));
    }
    const griv::Result r{{1.5, 2.5, 3.5}, 4.5, 5.5, "33TUJ", true};
    const std::pair<V, double> reads[] = {
        {V::C1, 1.5}, {V::C2, 2.5}, {V::H, 3.5}, {V::Convergence, 4.5}, {V::Scale, 5.5}};
    for (const auto& [v, x] : reads) EXPECT_EQ(griv::value_of(r, v), x);
    EXPECT_TRUE(std::isnan(griv::value_of(r, V::Mgrs)));
    EXPECT_EQ(griv::kind_name(griv::Kind::Cadastral), "cadastral");
}

// A system's own result in the exact profile says whether the point lies in
// its area exactly as in_area does: griv convert reads it there instead of
// asking in_area again. Points on a lattice across each area's bounds.
TEST(Library, OwnResultsAreaEqualsInAreaInTheExactProfile) {
    std::vector<griv::Result> out(griv::systems().size());
    for (std::size_t i = 0; i < griv::systems().size(); ++i) {
        const griv::SystemInfo& s = griv::systems()[i];
        if (s.kind == griv::Kind::Mgrs) continue;
        const SystemId id{static_cast<std::uint8_t>(i)};
        // The lattice from WGS84 (within some 100 m of every datum, far less
        // than a step).
        const SystemId wgs84 = sys("wgs84");
        int inside = 0, outside = 0;
        for (int a = -2; a <= 12; ++a) {
            for (int b = -2; b <= 12; ++b) {
                const double lat = s.area.south + (s.area.north - s.area.south) * a / 10.0;
                const double lon = s.area.west + (s.area.east - s.area.west) * b / 10.0;
                Coordinates c;
                try {
                    c = griv::convert(wgs84, {lat, lon, 0.0}, id);
                    // Every system of the catalogue: far from an area, one of
                    // them may have no finite result.
                    griv::convert_some(id, c, std::vector<SystemId>{id}, out);
                } catch (const griv::Error&) {
                    continue;
                }
                const bool want = griv::in_area(id, c);
                EXPECT_EQ(out[i].in_area, want) << s.key << " " << lat << " " << lon;
                ++(want ? inside : outside);
            }
        }
        EXPECT_GT(inside, 0) << s.key;
        EXPECT_GT(outside, 0) << s.key;
    }
}

// WGS84 to UTM and back against the exact transverse Mercator: within 1 cm
// up to 1.5 degrees from the central meridian (the Gauss formulas' measured
// accuracy there), latitude and longitude in their places, easting first.
TEST(Library, WgsToUtmAgainstExactTransverseMercator) {
    const auto& tm = GeographicLib::TransverseMercatorExact::UTM();
    const SystemId wgs = sys("wgs84"), utm33 = sys("utm33-wgs84"), utm32 = sys("utm32-wgs84");
    for (const double lat : {37.2, 41.9, 46.8})
        for (const double dlon : {-1.5, -0.4, 0.0, 0.7, 1.5})
            for (const auto& [zone, cm] : {std::pair{utm32, 9.0}, std::pair{utm33, 15.0}}) {
                const double lon = cm + dlon;
                double x, y, gamma, k;
                tm.Forward(cm, lat, lon, x, y, gamma, k);
                const griv::Result r = griv::convert_full(wgs, {lat, lon, 12.5}, zone);
                EXPECT_NEAR(r.coord.c1, x + 500000.0, 0.01) << lat << " " << lon;
                EXPECT_NEAR(r.coord.c2, y, 0.01) << lat << " " << lon;
                EXPECT_EQ(r.coord.h, 12.5);
                EXPECT_NEAR(r.convergence, gamma, 1e-5) << lat << " " << lon;
                EXPECT_NEAR(r.scale, k, 1e-6) << lat << " " << lon;
                const Coordinates back = griv::convert(zone, {x + 500000.0, y, 0.0}, wgs);
                EXPECT_NEAR(back.c1, lat, 1e-7) << "easting, northing in";
                EXPECT_NEAR(back.c2, lon, 1e-7);
            }
}

// The README's example point near Siena typed on Roma 1940 (menu letter A)
// and the figures the dialogue prints for it, to their printed precision.
TEST(Library, ReadmeExampleAsTheDialoguePrintsIt) {
    const Coordinates in{dms(43, 19, 3.126), -dms(1, 7, 31.9), 322.0};
    const struct {
        const char* to;
        double c1, c2, h, tol12;
    } cases[] = {
        {"wgs84", dms(43, 19, 5.455), dms(11, 19, 35.620), 370.879, 0.0005 / 3600},
        {"ed50", dms(43, 19, 9.028), dms(11, 19, 39.037), 322.007, 0.0005 / 3600},
        {"gb-west", 1688686.36, 4798793.52, 322.0, 0.005},
        {"cat-siena", -10.95, -458.00, std::numeric_limits<double>::quiet_NaN(), 0.005},
    };
    for (const auto& c : cases) {
        const Coordinates out = griv::convert(sys("A"), in, sys(c.to));
        EXPECT_NEAR(out.c1, c.c1, c.tol12 * 1.01) << c.to;
        EXPECT_NEAR(out.c2, c.c2, c.tol12 * 1.01) << c.to;
        if (!std::isnan(c.h)) {
            EXPECT_NEAR(out.h, c.h, 0.0005) << c.to;
        }
    }
    // Roma 1940 with longitudes from Greenwich: Monte Mario at 12 27 08.4 E.
    const Coordinates gw = griv::convert(sys("A"), in, sys("roma40"));
    EXPECT_NEAR(gw.c2, in.c2 + dms(12, 27, 8.4), 1e-12);
    EXPECT_EQ(gw.c1, in.c1);
}

// Cadastral X (north) and Y (east) about the Siena origin, against the
// geodesic Cassini-Soldner on Bessel, 20 km around it (0.38 mm there).
TEST(Library, CadastralAxesAgainstExactCassiniSoldner) {
    const double lat0 = dms(43, 19, 3.126), lon0 = dms(2, 24, 39.027);  // Bessel, from Genova
    const GeographicLib::Geodesic bessel(6377397.155, (6377397.155 - 6356078.963) / 6377397.155);
    const GeographicLib::CassiniSoldner cs(lat0, lon0, bessel);
    const SystemId geo = sys("bessel-genova"), siena = sys("cat-siena");
    for (const auto& [dlat, dlon] :
         {std::pair{0.18, 0.0}, {0.0, 0.25}, {-0.12, -0.2}, {0.1, -0.15}}) {
        double x, y;
        cs.Forward(lat0 + dlat, lon0 + dlon, x, y);
        const Coordinates c = griv::convert(geo, {lat0 + dlat, lon0 + dlon, 0.0}, siena);
        EXPECT_NEAR(c.c1, y, 0.001) << "X is northward";
        EXPECT_NEAR(c.c2, x, 0.001) << "Y is eastward";
    }
}

TEST(Library, InvalidInputIsAnError) {
    const SystemId wgs = sys("wgs84");
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    for (const Coordinates& c :
         {Coordinates{nan, 1, 0}, Coordinates{1, inf, 0}, Coordinates{1, 1, inf},
          Coordinates{90.5, 1, 0}, Coordinates{-91, 1, 0}})
        EXPECT_THROW(griv::convert(wgs, c, sys("ed50")), griv::Error);
    EXPECT_THROW(griv::convert(wgs, {43, 11, 0}, sys("mgrs-wgs84")), griv::Error);
    EXPECT_THROW(griv::convert(sys("mgrs-ed50"), {43, 11, 0}, wgs), griv::Error);
    EXPECT_THROW(griv::from_mgrs("33TZZ12345678", sys("mgrs-wgs84")), griv::Error);
    EXPECT_THROW(griv::to_mgrs(wgs, {-10, 11, 0}, sys("mgrs-wgs84")), griv::Error);
    EXPECT_THROW(griv::to_mgrs(wgs, {43, 11, 0}, sys("mgrs-wgs84"), 6), griv::Error);
    EXPECT_THROW(griv::info(SystemId{200}), griv::Error);
}

// Finite input far outside every system's domain: each public function that
// computes numbers throws rather than return a NaN or an infinity.
TEST(Library, NonFiniteResultsAreErrors) {
    const struct {
        const char* from;
        Coordinates in;
        const char* to;
    } cases[] = {
        {"gb-west", {1e200, 5e6, 0}, "wgs84"},
        {"gb-west", {1e200, 5e6, 0}, "gb-east"},
        {"gb-west", {1e200, 5e6, 0}, "cat-siena"},
        {"wgs84", {43, 11, 1e308}, "gb-west"},
        {"wgs84", {43, 11, 1e200}, "roma40"},
        {"cat-siena", {1e300, -1e300, 0}, "utm33-wgs84"},
    };
    for (const auto& c : cases) {
        const SystemId from = sys(c.from), to = sys(c.to);
        EXPECT_THROW(griv::convert(from, c.in, to), griv::Error) << c.from << " " << c.to;
        EXPECT_THROW(griv::convert_full(from, c.in, to), griv::Error) << c.from << " " << c.to;
        std::vector<griv::Result> out(griv::systems().size());
        EXPECT_THROW(griv::convert_all(from, c.in, out), griv::Error) << c.from;
        const SystemId wanted[] = {to};
        EXPECT_THROW(griv::convert_some(from, c.in, wanted, out), griv::Error) << c.from;
        try {
            griv::convert(from, c.in, to);
        } catch (const griv::Error& e) {
            EXPECT_NE(std::string(e.what()).find("finite"), std::string::npos) << e.what();
        }
    }
}

TEST(Library, AnUnusableReferenceIsQuotedShort) {
    const std::string huge = "33TUJ" + std::string(1 << 20, '1');
    try {
        griv::from_mgrs(huge, sys("mgrs-wgs84"));
        ADD_FAILURE() << "no error";
    } catch (const griv::Error& e) {
        const std::string what = e.what();
        EXPECT_LT(what.size(), 100u);
        EXPECT_NE(what.find("\"33TUJ111"), std::string::npos) << what;
        EXPECT_NE(what.find("...\""), std::string::npos) << what;
    }
    try {
        griv::from_mgrs("33TZZ12345678", sys("mgrs-wgs84"));
    } catch (const griv::Error& e) {
        EXPECT_STREQ(e.what(), "griv: unusable MGRS reference \"33TZZ12345678\": bad 100 km "
                               "letter: Z is no row letter");
    }
}

}  // namespace

namespace {

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

}  // namespace

// convert has a path of its own (no convergence, scale or area): the same
// numbers as convert_full's coord to the last bit, from every system to
// every system, in both profiles, with a height and without.
TEST(Library, ConvertEqualsConvertFullForEveryPair) {
    const double places[][2] = {{43.318809, 11.330757}, {42.8136, 10.315}, {44.40565, 8.946256},
                                {42.287, 13.476},       {42.583, 11.999999}};
    const SystemId wgs = sys("wgs84");
    const auto systems = griv::systems();
    int compared = 0;
    for (const griv::Profile profile : {griv::Profile::Exact, griv::Profile::Classic})
        for (std::size_t s = 0; s < systems.size(); ++s) {
            const SystemId from{static_cast<std::uint8_t>(s)};
            if (systems[s].kind == griv::Kind::Mgrs) continue;
            for (const auto& p : places)
                for (const double h : {312.25, std::numeric_limits<double>::quiet_NaN()}) {
                    const Coordinates in = griv::convert(wgs, {p[0], p[1], h}, from, profile);
                    for (std::size_t t = 0; t < systems.size(); ++t) {
                        const SystemId to{static_cast<std::uint8_t>(t)};
                        if (systems[t].kind == griv::Kind::Mgrs) continue;
                        const Coordinates a = griv::convert(from, in, to, profile);
                        const Coordinates b = griv::convert_full(from, in, to, 5, profile).coord;
                        EXPECT_TRUE(same_bits(a.c1, b.c1) && same_bits(a.c2, b.c2) &&
                                    same_bits(a.h, b.h))
                            << systems[s].key << " -> " << systems[t].key << " h " << h;
                        ++compared;
                    }
                }
        }
    EXPECT_EQ(compared, 2 * 30 * 5 * 2 * 30);  // 30 systems that are not MGRS
}

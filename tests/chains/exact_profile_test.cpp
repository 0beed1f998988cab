// The exact profile through the public interface, against independent
// oracles: every grid against GeographicLib's TransverseMercatorExact on the
// defining ellipsoid and EPSG's parameters, every cadastral system against the
// geodesic Cassini-Soldner, round trips over every pair of systems, MGRS
// references over the whole domain, missing heights, areas of use; and the
// classic profile against the dialogue's own numbers, bit for bit.
#include <gtest/gtest.h>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chains/catalogue.hpp"
#include "chains/convert.hpp"
#include "geodesy/angles.hpp"
#include "griv/griv.hpp"

namespace griv {
namespace {

const double DEG = PI / 180.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();

SystemId sys(const std::string& name) {
    const auto id = find_system(name);
    if (!id) throw std::runtime_error("no system " + name);
    return *id;
}

// Every grid, from EPSG's definitions (the catalogue's rows are checked
// against projinfo in catalogue_test): its geographic system with Greenwich
// longitudes, the ellipsoid's a and 1/f, the central meridian from Greenwich,
// the scale and the false easting.
struct GridSource {
    const char* grid;
    const char* geographic;
    double a, rf, lon0, k0, fe;
};
const GridSource GRIDS[] = {
    {"gb-west", "roma40", 6378388.0, 297.0, 9.0, 0.9996, 1500000.0},            // EPSG:3003
    {"gb-east", "roma40", 6378388.0, 297.0, 15.0, 0.9996, 2520000.0},           // EPSG:3004
    {"utm32-ed50", "ed50", 6378388.0, 297.0, 9.0, 0.9996, 500000.0},            // EPSG:23032
    {"utm33-ed50", "ed50", 6378388.0, 297.0, 15.0, 0.9996, 500000.0},           // EPSG:23033
    {"utm32-wgs84", "wgs84", 6378137.0, 298.257223563, 9.0, 0.9996, 500000.0},  // EPSG:32632
    {"utm33-wgs84", "wgs84", 6378137.0, 298.257223563, 15.0, 0.9996, 500000.0},
    {"rdn2008-utm32", "rdn2008", 6378137.0, 298.257222101, 9.0, 0.9996, 500000.0},  // EPSG:7791
    {"rdn2008-utm33", "rdn2008", 6378137.0, 298.257222101, 15.0, 0.9996, 500000.0},
    {"rdn2008-italy", "rdn2008", 6378137.0, 298.257222101, 12.0, 0.9985, 7000000.0},  // 7794
    {"rdn2008-zone12", "rdn2008", 6378137.0, 298.257222101, 12.0, 1.0, 3000000.0},    // 7795
    {"etrs89-utm32", "etrs89", 6378137.0, 298.257222101, 9.0, 0.9996, 500000.0},      // 25832
    {"etrs89-utm33", "etrs89", 6378137.0, 298.257222101, 15.0, 0.9996, 500000.0},     // 25833
};

// Measured over 36-47.5 N, to 6 degrees from the central meridian: easting
// and northing 6 nm, convergence 1e-14 deg, scale 2e-15; back 1e-13 deg.
TEST(ExactProfile, EveryGridWithinAMicrometreOfTheExactTransverseMercator) {
    int grids = 0;
    for (const GridSource& g : GRIDS) {
        const GeographicLib::TransverseMercatorExact oracle(g.a, 1.0 / g.rf, g.k0);
        const SystemId grid = sys(g.grid), geo = sys(g.geographic);
        std::mt19937_64 gen(21);
        std::uniform_real_distribution<double> lat(36.0, 47.5), dl(-6.0, 6.0);
        double xy = 0, conv = 0, scale = 0, back = 0;
        for (int i = 0; i < 500; ++i) {
            const double phi = lat(gen), lon = g.lon0 + dl(gen);
            double x, y, gamma, k;
            oracle.Forward(g.lon0, phi, lon, x, y, gamma, k);
            const Result r = convert_full(geo, {phi, lon, 0.0}, grid);
            xy = std::fmax(xy, std::hypot(r.coord.c1 - (x + g.fe), r.coord.c2 - y));
            conv = std::fmax(conv, std::fabs(r.convergence - gamma));
            scale = std::fmax(scale, std::fabs(r.scale - k));
            const Coordinates p = convert(grid, {x + g.fe, y, 0.0}, geo);
            back = std::fmax(back, std::hypot(p.c1 - phi, (p.c2 - lon) * std::cos(phi * DEG)));
        }
        EXPECT_LT(xy, 1e-6) << g.grid;  // the promise; measured 6 nm
        EXPECT_LT(xy, 2e-8) << g.grid;
        EXPECT_LT(conv, 1e-12) << g.grid;
        EXPECT_LT(scale, 1e-13) << g.grid;
        EXPECT_LT(back, 1e-12) << g.grid;  // 0.1 um
        ++grids;
    }
    // Every grid of the catalogue is in the table.
    int in_catalogue = 0;
    for (const SystemInfo& s : systems()) in_catalogue += s.kind == Kind::Grid ? 1 : 0;
    EXPECT_EQ(grids, in_catalogue);
}

// Every cadastral system against GeographicLib's CassiniSoldner on Bessel
// about the same origin, from its Bessel geographic system (longitudes in
// that datum's own count): within 0.01 mm to 200 km both ways (measured
// 5 nm, and the same out to 550 km, the farthest a point of the mainland
// lies from an origin).
TEST(ExactProfile, EveryCadastralSystemOnTheGeodesicCassiniSoldner) {
    const Catalogue& cat = CATALOGUE();
    const GeographicLib::Geodesic geod(BESSEL.a, 1.0 / BESSEL.rf);
    for (const CadastralSystem& cs : cat.cadastre) {
        const SystemId cad{static_cast<std::uint8_t>(cs.system)};
        std::string geo_key;
        for (const SystemInfo& s : systems())
            if (s.kind == Kind::Geographic && s.datum == DATUMS[cs.datum].key) geo_key = s.key;
        const SystemId geo = sys(geo_key);
        const GeographicLib::CassiniSoldner oracle(cs.phi0 / DEG, cs.lam0 / DEG, geod);
        for (double reach : {200e3, 550e3}) {
            double fwd = 0, rev = 0;
            for (int az = 0; az < 360; az += 15)
                for (double r = reach / 8; r <= reach; r += reach / 8) {
                    double lat, lon, x, y;
                    oracle.Reverse(r * std::sin(az * DEG), r * std::cos(az * DEG), lat, lon);
                    oracle.Forward(lat, lon, x, y);
                    const Coordinates c = convert(geo, {lat, lon, 0.0}, cad);
                    fwd = std::fmax(fwd, std::hypot(c.c1 - y, c.c2 - x));  // X north, Y east
                    const Coordinates p = convert(cad, {y, x, 0.0}, geo);
                    double s12;
                    geod.Inverse(lat, lon, p.c1, p.c2, s12);
                    rev = std::fmax(rev, s12);
                }
            EXPECT_LT(fwd, reach <= 200e3 ? 1e-5 : 1e-6) << cs.key << " to " << reach;
            EXPECT_LT(fwd, 5e-8) << cs.key << " to " << reach;
            EXPECT_LT(rev, 5e-8) << cs.key << " to " << reach;
        }
    }
}

// A point of system s, in its own units, from a WGS84 position.
Coordinates point_in(SystemId s, double lat, double lon, double h) {
    return convert(sys("wgs84"), {lat, lon, h}, s);
}

// Distance (m) between two points of one system: on the ground for
// geographic systems, in the plane otherwise; heights apart.
double apart(SystemId s, const Coordinates& p, const Coordinates& q) {
    if (info(s).kind == Kind::Geographic)
        return std::hypot((p.c1 - q.c1) * 111.2e3,
                          (p.c2 - q.c2) * 111.2e3 * std::cos(p.c1 * DEG));
    return std::hypot(p.c1 - q.c1, p.c2 - q.c2);
}

// A -> B -> A for every ordered pair of the 30 numeric systems, ten points of
// central Italy each, heights from the sea to 2000 m: within 1 um on the
// ground and in height. Measured worst: 6 nm horizontally, 5 nm in height.
TEST(ExactProfile, EveryRoundTripClosesWithinAMicrometre) {
    std::vector<SystemId> numeric;
    for (std::size_t i = 0; i < systems().size(); ++i)
        if (systems()[i].kind != Kind::Mgrs) numeric.push_back({static_cast<std::uint8_t>(i)});
    ASSERT_EQ(numeric.size(), 30u);
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> lat(41.0, 44.5), lon(10.0, 14.5), h(0.0, 2000.0);
    std::vector<std::array<double, 3>> places;
    for (int i = 0; i < 10; ++i) places.push_back({lat(gen), lon(gen), h(gen)});
    double worst = 0, worst_h = 0;
    std::string where;
    for (SystemId a : numeric)
        for (const auto& pl : places) {
            const Coordinates p = point_in(a, pl[0], pl[1], pl[2]);
            for (SystemId b : numeric) {
                const Coordinates q = convert(b, convert(a, p, b), a);
                const double d = apart(a, p, q);
                if (d > worst) {
                    worst = d;
                    where = std::string(info(a).key) + " -> " + std::string(info(b).key);
                }
                worst_h = std::fmax(worst_h, std::fabs(q.h - p.h));
            }
        }
    EXPECT_LT(worst, 1e-6) << where;
    EXPECT_LT(worst_h, 1e-6);
    // The classic profile's fitted reverse sets do not close: centimetres via
    // WGS84, so the figure above is the exact profile's own.
    const Coordinates p{43.0, 11.0, 100.0};
    const Coordinates q = convert(sys("wgs84"), convert(sys("wgs84"), p, sys("roma40"), Profile::Classic),
                                  sys("wgs84"), Profile::Classic);
    EXPECT_GT(apart(sys("wgs84"), p, q), 0.005);
}

// References over the whole domain (zones 31 to 60, bands N to X as the
// encoder gives them), at every precision: decoded and encoded again, each
// keeps its square; those over Italy and its seas (36-47.5 N, 6-19 E, where
// every system of the catalogue is meant to work) also when carried through
// every numeric system and back. The
// domain is the references that name their own south-west corner's zone
// and band: a square cut by a zone or band edge whose corner lies beyond
// the edge re-encodes in the neighbouring zone or band (counted below).
TEST(ExactProfile, MgrsReferencesSurviveEveryRoundTrip) {
    std::vector<SystemId> numeric;
    for (std::size_t i = 0; i < systems().size(); ++i)
        if (systems()[i].kind != Kind::Mgrs) numeric.push_back({static_cast<std::uint8_t>(i)});
    std::mt19937_64 gen(9);
    std::uniform_real_distribution<double> lat(0.0, 84.0), lon(0.0, 180.0), coin(0.0, 1.0);
    std::uniform_real_distribution<double> lat_it(36.0, 47.5), lon_it(6.0, 19.0);
    for (const char* m : {"mgrs-wgs84", "mgrs-ed50"}) {
        const SystemId ms = sys(m), geo = mgrs_datum_system(ms);
        int tried = 0, edge = 0, italian = 0;
        while (tried < 1000) {
            // Half of them over Italy.
            const bool here = coin(gen) < 0.5;
            const Coordinates p{here ? lat_it(gen) : lat(gen), here ? lon_it(gen) : lon(gen), 0.0};
            const int digits = 1 + tried % 5;
            std::string ref;
            try {
                ref = to_mgrs(geo, p, ms, digits);
            } catch (const Error&) {
                continue;  // outside the domain
            }
            ++tried;
            const Coordinates corner = from_mgrs(ref, ms);
            std::string again;
            try {
                again = to_mgrs(geo, corner, ms, digits);
            } catch (const Error&) {
            }
            if (again != ref) {
                // Only a square cut by an edge: the corner lies in the zone or
                // band beside, and its own reference says so.
                ASSERT_FALSE(again.empty()) << ref;
                EXPECT_TRUE(again.substr(0, 2) != ref.substr(0, 2) || again[2] != ref[2])
                    << ref << " -> " << again;
                ++edge;
                continue;
            }
            // Through every system and back: the same square.
            if (!(corner.c1 > 36.0 && corner.c1 < 47.5 && corner.c2 > 6.0 && corner.c2 < 19.0))
                continue;
            ++italian;
            std::vector<Result> all(systems().size());
            convert_all(ref, ms, all, digits);
            for (SystemId s : numeric) {
                ASSERT_EQ(to_mgrs(s, all[s.index].coord, ms, digits), ref)
                    << ref << " through " << info(s).key;
            }
        }
        // Few squares are cut by an edge at 1 m to 10 km.
        EXPECT_LT(edge, tried / 10) << m;
        EXPECT_GT(italian, 400) << m;
    }
    // The cases: the corner comes back as it was.
    const SystemId w = sys("mgrs-wgs84");
    for (const char* ref : {"32TPN5720369624", "32TPN88749898"}) {
        const int digits = static_cast<int>(std::strlen(ref) - 5) / 2;
        const Coordinates c = from_mgrs(ref, w);
        EXPECT_EQ(to_mgrs(sys("wgs84"), c, w, digits), ref);
    }
    // The UTM grid of the reference's own zone and datum shows the corner exactly.
    std::vector<Result> all(systems().size());
    convert_all("32TPN88749898", w, all);
    EXPECT_EQ(all[sys("utm32-wgs84").index].coord.c1, 688740.0);
    EXPECT_EQ(all[sys("utm32-wgs84").index].coord.c2, 4798980.0);
}

// A NaN height is no height: the horizontal result is that of height 0, and
// every height of the result is NaN; an MGRS source takes the height given.
TEST(ExactProfile, NoHeightStaysNoHeight) {
    for (Profile pr : {Profile::Exact, Profile::Classic}) {
        std::vector<Result> with(systems().size()), without(systems().size());
        convert_all(sys("wgs84"), {43.3, 11.3, 0.0}, with, 5, pr);
        convert_all(sys("wgs84"), {43.3, 11.3, NaN}, without, 5, pr);
        for (std::size_t i = 0; i < with.size(); ++i) {
            if (systems()[i].kind == Kind::Mgrs) {
                EXPECT_EQ(with[i].mgrs, without[i].mgrs);
                continue;
            }
            EXPECT_EQ(with[i].coord.c1, without[i].coord.c1) << systems()[i].key;
            EXPECT_EQ(with[i].coord.c2, without[i].coord.c2) << systems()[i].key;
            EXPECT_TRUE(std::isnan(without[i].coord.h)) << systems()[i].key;
        }
        EXPECT_TRUE(std::isnan(convert(sys("gb-west"), {1.68e6, 4.8e6, NaN}, sys("cat-roma"), pr).h));
        std::vector<Result> ref(systems().size());
        convert_all("33TUJ4172336061", sys("mgrs-wgs84"), ref, 5, pr, 100.0);
        EXPECT_NEAR(ref[sys("wgs84").index].coord.h, 100.0, 1e-9);
        const Coordinates corner = from_mgrs("33TUJ4172336061", sys("mgrs-wgs84"), pr);
        EXPECT_NEAR(ref[sys("roma40").index].coord.h,
                    convert(sys("wgs84"), {corner.c1, corner.c2, 100.0}, sys("roma40"), pr).h,
                    1e-6);
        convert_all("33TUJ4172336061", sys("mgrs-wgs84"), ref, 5, pr, NaN);
        EXPECT_TRUE(std::isnan(ref[sys("roma40").index].coord.h));
    }
    EXPECT_THROW(convert(sys("wgs84"), {43, 11, std::numeric_limits<double>::infinity()},
                         sys("ed50")),
                 Error);
}

// Areas: EPSG's where EPSG has the system, 120 km about a cadastral origin.
TEST(ExactProfile, AreasOfUse) {
    const struct {
        const char* system;
        Coordinates p;
        bool inside;
    } cases[] = {
        {"gb-west", {1681932.70, 4818816.84, 0}, true},
        {"gb-west", {4818816.84, 1681932.70, 0}, false},  // easting and northing swapped
        {"wgs84", {4.35, 11.2, 0}, true},                 // EPSG:4326 is the world
        {"roma40", {4.35, 11.2, 0}, false},               // a latitude typed 4.35
        {"roma40", {43.5, 112.5, 0}, false},
        {"ed50", {43.5, 11.25, 0}, true},
        {"cat-siena", {10000, -20000, 0}, true},
        {"cat-siena", {10000, -150000, 0}, false},        // 150 km west of the Torre del Mangia
        {"bessel-genova", {43.3, 2.2, 0}, true},          // near Siena, longitude from Genova
        {"utm33-wgs84", {196822.17, 4823175.91, 0}, false},  // 11.25 E: zone 32's
        {"rdn2008-italy", {6939433.38, 4811314.16, 0}, true},
        {"etrs89-utm33", {400000, 4700000, 0}, false},       // EPSG: north of 46.4 N only
    };
    for (const auto& c : cases) EXPECT_EQ(in_area(sys(c.system), c.p), c.inside) << c.system;
    // Each result carries the flag of its own system.
    const Result r = convert_full(sys("wgs84"), {43.5, 11.25, 0}, sys("utm33-wgs84"));
    EXPECT_FALSE(r.in_area);
    EXPECT_TRUE(convert_full(sys("wgs84"), {43.5, 11.25, 0}, sys("utm32-wgs84")).in_area);
    for (const SystemInfo& s : systems()) {
        EXPECT_LT(s.area.south, s.area.north) << s.key;
        EXPECT_LT(s.area.west, s.area.east) << s.key;
    }
}

// The classic profile is the dialogue's arithmetic: from a grid or cadastral
// input the library's numbers are CONVERT_POINT's, bit for bit, for every
// system the dialogue reports; from geographic input (decimal degrees here,
// sexagesimal there) within 1e-12 degree.
TEST(ExactProfile, ClassicIsTheDialoguesArithmetic) {
    std::mt19937_64 gen(17);
    std::uniform_real_distribution<double> lat(41.0, 44.5), lon(10.0, 14.5);
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const char letter : std::string("BCEFHIMNOPQRTUW")) {
        const InputCase* ic = INPUT_CASE(letter);
        ASSERT_NE(ic, nullptr);
        const SystemId src{static_cast<std::uint8_t>(ic->system)};
        for (int n = 0; n < 20; ++n) {
            const Coordinates c = point_in(src, lat(gen), lon(gen), 300.0);
            const double c1 = std::round(c.c1 * 100) / 100, c2 = std::round(c.c2 * 100) / 100;
            // The dialogue's order: grids North then East, cadastral X then Y.
            const PointResult d = ic->kind == Kind::Grid ? CONVERT_POINT(letter, "P", c2, c1, 300.0)
                                                         : CONVERT_POINT(letter, "P", c1, c2, 300.0);
            std::vector<Result> lib(systems().size());
            convert_all(src, {c1, c2, 300.0}, lib, 5, Profile::Classic);
            for (int i = 0; i < SYSTEM_COUNT; ++i) {
                if (!(DIALOGUE_DATUMS & (1u << SYSTEMS[i].datum)) || i == ic->system) continue;
                const SystemValues& v = d.at[static_cast<std::size_t>(i)];
                const Coordinates& o = lib[static_cast<std::size_t>(i)].coord;
                switch (SYSTEMS[i].kind) {
                case Kind::Geographic:
                    EXPECT_TRUE(same(o.c1, DSANG(v.v[1])) && same(o.c2, DSANG(v.v[0])) &&
                                same(o.h, v.v[2]))
                        << letter << " -> " << SYSTEMS[i].key;
                    break;
                case Kind::Grid:
                case Kind::Cadastral:
                    EXPECT_TRUE(same(o.c1, v.v[0]) && same(o.c2, v.v[1]))
                        << letter << " -> " << SYSTEMS[i].key;
                    break;
                case Kind::Mgrs: break;
                }
            }
        }
    }
    // From geographic input.
    const PointResult d = CONVERT_POINT('G', "P", 431905.455, 111935.62, 370.879);
    const Coordinates lib = convert(sys("G"), {DSANG(RADIAN(431905.455)), DSANG(RADIAN(111935.62)),
                                               370.879},
                                    sys("gb-west"), Profile::Classic);
    EXPECT_NEAR(lib.c1, d["gb-west"].v[0], 1e-6);
    EXPECT_NEAR(lib.c2, d["gb-west"].v[1], 1e-6);
}

}  // namespace
}  // namespace griv

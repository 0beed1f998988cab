// Round trips through the printed numbers, for all 22 menu letters.
//
// A point typed in Roma 1940 geographic coordinates (letter A) is reported in
// every system. Its numbers in the system of letter L, rounded as the report
// and the CSV table print them, are typed again with letter L. Then:
// - the system of L reports exactly the typed numbers;
// - the Roma 1940 position of the second point lies within the bound of L
//   from the first one. The bound adds up what the route can lose: half a
//   printed unit (0.0005" is 1.5 cm of latitude; 0.005 m on both axes of a
//   grid), the non-closure of the datum's pair of shifts (about 8 mm through
//   ED50, 2 cm through WGS84, under 1 mm through the Bessel datums), and the
//   projection's own round trip (Gauss: a few mm at 3 degrees from the central
//   meridian; Cassini-Soldner: under 1 mm within 60 km of the origin).
// Points lie where each system is used: all of Italy for geographic input,
// within 3 degrees of the central meridian for the grids, within about 50 km
// of the origin for the cadastral systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chains/catalogue.hpp"
#include "chains/convert.hpp"
#include "geodesy/angles.hpp"
#include "grid/mgrs_decoder.hpp"
#include "point_field.hpp"

namespace griv {
namespace {

const double DEG = std::atan(1.0) / 45.0;
const double MONTE_MARIO_GREENWICH = 12.4523;  // degrees, near enough to place points

std::string printed(double v, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    return buf;
}

// A typed number: the printed text read back.
double typedAs(double v, int d) { return std::strtod(printed(v, d).c_str(), nullptr); }

// Decimal degrees -> sexagesimal number with seconds to 0.001.
double sexagesimal(double deg) {
    const double s = std::round(std::fabs(deg) * 3600.0 * 1000.0) / 1000.0;
    const double D = std::floor(s / 3600.0);
    const double M = std::floor((s - D * 3600.0) / 60.0);
    const double S = s - D * 3600.0 - M * 60.0;
    return typedAs((deg < 0 ? -1.0 : 1.0) * (D * 10000.0 + M * 100.0 + S), 3);
}

using griv_test::Field;
struct GeoFields {
    Field Long, Lat, Q;
};
const GeoFields GEO[DATUM_COUNT] = {
    {griv_test::Field{"roma40-mm", 0}, griv_test::Field{"roma40-mm", 1},
     griv_test::Field{"roma40-mm", 2}},
    {griv_test::Field{"ed50", 0}, griv_test::Field{"ed50", 1}, griv_test::Field{"ed50", 2}},
    {griv_test::Field{"wgs84", 0}, griv_test::Field{"wgs84", 1}, griv_test::Field{"wgs84", 2}},
    {griv_test::Field{"bessel-genova", 0}, griv_test::Field{"bessel-genova", 1},
     griv_test::Field{"bessel-genova", 2}},
    {griv_test::Field{"bessel-roma", 0}, griv_test::Field{"bessel-roma", 1},
     griv_test::Field{"bessel-roma", 2}},
    {griv_test::Field{"bessel-castanea", 0}, griv_test::Field{"bessel-castanea", 1},
     griv_test::Field{"bessel-castanea", 2}},
};
const Field EAST[GRID_COUNT] = {griv_test::Field{"gb-west", 0}, griv_test::Field{"gb-east", 0},
                                Field{"utm32-ed50", 0},         Field{"utm33-ed50", 0},
                                Field{"utm32-wgs84", 0},        griv_test::Field{"utm33-wgs84", 0}};
const Field NORTH[GRID_COUNT] = {
    griv_test::Field{"gb-west", 1}, griv_test::Field{"gb-east", 1},
    Field{"utm32-ed50", 1},         Field{"utm33-ed50", 1},
    Field{"utm32-wgs84", 1},        griv_test::Field{"utm33-wgs84", 1}};
const Field CAD_X[CADASTRAL_COUNT] = {griv_test::Field{"cat-siena", 0},
                                      Field{"cat-elba", 0},
                                      Field{"cat-genova", 0},
                                      Field{"cat-gorgona", 0},
                                      Field{"cat-montecristo", 0},
                                      griv_test::Field{"cat-capraia", 0},
                                      Field{"cat-ocre", 0},
                                      Field{"cat-roma", 0},
                                      Field{"cat-v-palombo", 0}};
const Field CAD_Y[CADASTRAL_COUNT] = {griv_test::Field{"cat-siena", 1},
                                      Field{"cat-elba", 1},
                                      Field{"cat-genova", 1},
                                      Field{"cat-gorgona", 1},
                                      Field{"cat-montecristo", 1},
                                      griv_test::Field{"cat-capraia", 1},
                                      Field{"cat-ocre", 1},
                                      Field{"cat-roma", 1},
                                      Field{"cat-v-palombo", 1}};

// Horizontal distance of two Roma 1940 positions, metres (local sphere).
double metresApart(const PointResult& p, const PointResult& q) {
    const double R = 6378388.0;
    const double dphi =
        q.at[griv::SYSTEM_INDEX("roma40-mm")].v[1] - p.at[griv::SYSTEM_INDEX("roma40-mm")].v[1];
    const double dlam =
        (q.at[griv::SYSTEM_INDEX("roma40-mm")].v[0] - p.at[griv::SYSTEM_INDEX("roma40-mm")].v[0]) *
        std::cos(p.at[griv::SYSTEM_INDEX("roma40-mm")].v[1]);
    return R * std::hypot(dphi, dlam);
}

// Start points (Roma 1940 latitude and longitude from Monte Mario, decimal
// degrees) where the system of the input case is used.
std::vector<std::pair<double, double>> startPoints(const InputCase& ic) {
    std::vector<std::pair<double, double>> pts;
    const Catalogue& c = CATALOGUE();
    if (ic.kind == Kind::Grid) {
        const GridSystem& g = c.grids[ic.index];
        // Gauss-Boaga meridians are counted from Monte Mario, UTM ones from Greenwich
        const double cmGreenwich =
            g.centralMeridian / DEG + (g.datum == Roma40 ? MONTE_MARIO_GREENWICH : 0.0);
        for (double lat = 37.5; lat <= 47.0; lat += 1.5)
            for (double dl = -3.0; dl <= 3.0; dl += 1.0)
                pts.push_back({lat, cmGreenwich + dl - MONTE_MARIO_GREENWICH});
    } else if (ic.kind == Kind::Cadastral) {
        const CadastralSystem& s = c.cadastre[ic.index];
        const double lat0 = s.phi0 / DEG;
        const double lon0 = (s.lam0 - c.datums[s.datum].MM_OFFSET) / DEG;
        for (double dphi = -0.4; dphi <= 0.41; dphi += 0.2)
            for (double dlam = -0.5; dlam <= 0.51; dlam += 0.25)
                pts.push_back({lat0 + dphi, lon0 + dlam});
    } else {
        for (double lat = 37.0; lat <= 47.0; lat += 1.25)
            for (double lon = 6.75; lon <= 18.5; lon += 1.25)
                pts.push_back({lat, lon - MONTE_MARIO_GREENWICH});
    }
    return pts;
}

struct Route {
    double typedRounding;  // m
    double closure;        // m, the datum's pair of shifts
    double projection;     // m
};

Route routeOf(const InputCase& ic) {
    Route r{};
    switch (ic.kind) {
    case Kind::Geographic: r.typedRounding = 0.021; break;  // 0.0005" on both axes
    case Kind::Grid:
        r.typedRounding = 0.0071;
        r.projection = 0.006;
        break;
    case Kind::Cadastral:
        r.typedRounding = 0.0071;
        r.projection = 0.001;
        break;
    case Kind::Mgrs: r.typedRounding = 7.08; break;  // nearest 10 m line, both axes
    }
    switch (ic.datum) {
    case ED50: r.closure = 0.009; break;
    case WGS84: r.closure = 0.022; break;
    case Roma40: break;
    default: r.closure = 0.001; break;
    }
    return r;
}

TEST(RoundTrip, EveryLetterReportsTypedNumbersAndReturnsWithinPrintedPrecision) {
    const double H = 250.0;
    for (char letter : std::string("ABCDEFGHIJLMNOPQRSTUVW")) {
        const InputCase& ic = *INPUT_CASE(letter);
        const Route route = routeOf(ic);
        const double bound = route.typedRounding + route.closure + route.projection;
        double worst = 0.0;
        for (const auto& [lat, lon] : startPoints(ic)) {
            const double c1A = sexagesimal(lat), c2A = sexagesimal(lon);
            const PointResult p = CONVERT_POINT('A', "start", c1A, c2A, H);
            SCOPED_TRACE(std::string("letter ") + letter + " at " + printed(c1A, 3) + " " +
                         printed(c2A, 3));

            PointResult q;
            switch (ic.kind) {
            case Kind::Geographic: {
                const GeoFields& f = GEO[ic.datum];
                const double c1 = typedAs(SESSANG(f.Lat(p)), 3),
                             c2 = typedAs(SESSANG(f.Long(p)), 3);
                const double h = typedAs(f.Q(p), 3);
                q = CONVERT_POINT(letter, "back", c1, c2, h);
                EXPECT_EQ(printed(SESSANG(f.Lat(q)), 3), printed(c1, 3));
                EXPECT_EQ(printed(SESSANG(f.Long(q)), 3), printed(c2, 3));
                EXPECT_EQ(printed(f.Q(q), 3), printed(h, 3));
                break;
            }
            case Kind::Grid: {
                const double c1 = typedAs(NORTH[ic.index](p), 2),
                             c2 = typedAs(EAST[ic.index](p), 2);
                q = CONVERT_POINT(letter, "back", c1, c2, H);
                EXPECT_EQ(printed(NORTH[ic.index](q), 2), printed(c1, 2));
                EXPECT_EQ(printed(EAST[ic.index](q), 2), printed(c2, 2));
                break;
            }
            case Kind::Cadastral: {
                const double c1 = typedAs(CAD_X[ic.index](p), 2),
                             c2 = typedAs(CAD_Y[ic.index](p), 2);
                q = CONVERT_POINT(letter, "back", c1, c2, H);
                EXPECT_EQ(printed(CAD_X[ic.index](q), 2), printed(c1, 2));
                EXPECT_EQ(printed(CAD_Y[ic.index](q), 2), printed(c2, 2));
                break;
            }
            case Kind::Mgrs: {
                double lon1 = 0.0, lat1 = 0.0;
                ASSERT_TRUE(DECODE_MGRS(p.MGRS_ED50, lon1, lat1)) << p.MGRS_ED50;
                q = CONVERT_POINT(letter, "back", lat1, lon1, 0.0, p.MGRS_ED50);
                EXPECT_EQ(q.MGRS_ED50, p.MGRS_ED50);
                EXPECT_EQ(q.at[griv::SYSTEM_INDEX("ed50")].v[2], 0.0);
                break;
            }
            }
            const double d = metresApart(p, q);
            worst = std::max(worst, d);
            EXPECT_LE(d, bound);
        }
        RecordProperty(std::string("worst_m_") + letter, printed(worst, 4));
        std::printf("letter %c: worst %.4f m, bound %.4f m\n", letter, worst, bound);
    }
}

// The typed system is reported with the typed numbers even where the
// projection's own round trip is poor: far outside the zone or the island.
TEST(RoundTrip, TypedNumbersKeptFarFromTheSystem) {
    struct Case {
        char letter;
        double COORD1, COORD2;
    };
    const Case cases[] = {
        {'B', 4100000.123, 2200000.456},  // about 9 degrees east of the west zone
        {'i', 5200000.004, 100000.006},   // far west of zone 33
        {'O', -400000.005, 350000.015},   // Montecristo system, 500 km off
        {'w', 123456.785, -98765.435},
    };
    for (const Case& c : cases) {
        const InputCase& ic = *INPUT_CASE(c.letter);
        const PointResult q = CONVERT_POINT(c.letter, "far", c.COORD1, c.COORD2, 0.0);
        if (ic.kind == Kind::Grid) {
            EXPECT_EQ(printed(NORTH[ic.index](q), 2), printed(c.COORD1, 2)) << c.letter;
            EXPECT_EQ(printed(EAST[ic.index](q), 2), printed(c.COORD2, 2)) << c.letter;
        } else {
            EXPECT_EQ(CAD_X[ic.index](q), c.COORD1) << c.letter;
            EXPECT_EQ(CAD_Y[ic.index](q), c.COORD2) << c.letter;
        }
    }
}

}  // namespace
}  // namespace griv

// The catalogue against sources outside the code: PROJ's EPSG definitions
// for the grids and ellipsoids, GeographicLib's Cassini-Soldner and the worked
// examples for the cadastral origins; and the menu letters.
#include <gtest/gtest.h>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "chains/catalogue.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/cassini.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "test_files.hpp"

namespace griv {
namespace {

// The positions of the grids and cadastral systems among their kind, as the
// cases below name them.
enum GridKey { Roma40_FO, Roma40_FE, ED50_F32, ED50_F33, WGS84_F32, WGS84_F33 };
enum CadastralKey {
    Cat_SIENA,
    Cat_ELBA,
    Cat_GENOVA,
    Cat_GORGONA,
    Cat_MONTECRISTO,
    Cat_CAPRAIA,
    Cat_OCRE,
    Cat_ROMA,
    Cat_V_PALOMBO
};
static_assert(KIND_INDEX(SYSTEM_INDEX("gb-west")) == Roma40_FO);
static_assert(KIND_INDEX(SYSTEM_INDEX("gb-east")) == Roma40_FE);
static_assert(KIND_INDEX(SYSTEM_INDEX("utm32-ed50")) == ED50_F32);
static_assert(KIND_INDEX(SYSTEM_INDEX("utm33-wgs84")) == WGS84_F33);
static_assert(KIND_INDEX(SYSTEM_INDEX("cat-siena")) == Cat_SIENA);
static_assert(KIND_INDEX(SYSTEM_INDEX("cat-genova")) == Cat_GENOVA);
static_assert(KIND_INDEX(SYSTEM_INDEX("cat-v-palombo")) == Cat_V_PALOMBO);

// ---------------------------------------------------------------------------
// Grids and ellipsoids against PROJ's EPSG definitions, read at test time with
// `projinfo EPSG:<code> -o PROJJSON -q` (installed PROJ database).

std::string run(const std::string& cmd) { return griv_test::command_output(cmd); }

std::string projjson(int code) {
    static std::map<int, std::string> answers;
    auto [it, fresh] = answers.try_emplace(code);
    if (fresh)
        it->second = run("projinfo EPSG:" + std::to_string(code) + " -o PROJJSON -q 2>/dev/null");
    return it->second;
}

// The number after `"key": ` at or after `from`; NaN when absent.
double number_after(const std::string& json, const std::string& key, std::size_t from = 0) {
    const std::size_t at = json.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

// The value of the named conversion parameter ("Longitude of natural origin", ...).
double parameter(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"name\": \"" + name + "\"");
    return at == std::string::npos ? std::nan("") : number_after(json, "value", at);
}

struct EpsgEllipsoid {
    double a, b;
};
EpsgEllipsoid ellipsoid_of(const std::string& json) {
    const std::size_t at = json.find("\"ellipsoid\"");
    const double a = number_after(json, "semi_major_axis", at);
    return {a, a - a / number_after(json, "inverse_flattening", at)};
}

const double DEG = PI / 180.0;

#define NEED_PROJ(json)                               \
    if ((json).find("\"type\"") == std::string::npos) \
    GTEST_SKIP() << "PROJ (projinfo) not available"

// The datums' ellipsoids: a as EPSG gives it, b = a (1 - f) to the millimetre
// (the catalogue keeps b rounded to mm). Roma 1940 is Monte Mario (Rome),
// EPSG:4806, whose prime meridian is Monte Mario: its longitudes are the
// catalogue's, offset 0.
TEST(Catalogue, EllipsoidsAndMonteMarioAgainstEpsg) {
    const struct {
        DatumKey k;
        int epsg;
        const char* name;
    } rows[] = {
        {Roma40, 4806, "Monte Mario (Rome), International 1924"},
        {ED50, 4230, "ED50, International 1924"},
        {WGS84, 4326, "WGS 84"},
        {Bessel_GENOVA, 4004, "Bessel 1841"},
        {Bessel_ROMA, 4004, "Bessel 1841"},
        {Bessel_CASTANEA, 4004, "Bessel 1841"},
        {RDN2008, 6706, "RDN2008, GRS 1980"},
        {ETRS89, 4258, "ETRS89, GRS 1980"},
    };
    const Catalogue& c = CATALOGUE();
    for (const auto& r : rows) {
        const std::string json = projjson(r.epsg);
        NEED_PROJ(json);
        const EpsgEllipsoid e = ellipsoid_of(json);
        EXPECT_EQ(c.datums[r.k].a, e.a) << r.name;
        EXPECT_NEAR(c.datums[r.k].b, e.b, 0.0005) << r.name;
        // The exact profile's defining pair, to the last digit EPSG gives.
        EXPECT_EQ(DATUMS[r.k].ell.rf,
                  number_after(json, "inverse_flattening", json.find("\"ellipsoid\"")))
            << r.name;
    }
    const std::string rome = projjson(4806);
    EXPECT_NE(rome.find("\"name\": \"Rome\""), std::string::npos);
    EXPECT_EQ(c.datums[Roma40].MM_OFFSET, 0.0);
}

// Gauss-Boaga (Monte Mario / Italy zones 1 and 2) and UTM on ED50 and WGS84:
// the central meridian (from Monte Mario for Gauss-Boaga, with EPSG's Rome
// prime meridian 12 27 08.4 E; from Greenwich for UTM), the false easting, the
// scale, and the grid's ellipsoid; the RDN2008 and ETRS89 grids under both
// their EPSG codes where EPSG has two (axes N, E and E, N).
TEST(Catalogue, GridsAgainstEpsg) {
    const struct {
        int k;
        int epsg;
        bool from_rome;
    } rows[] = {
        {Roma40_FO, 3003, true},
        {Roma40_FE, 3004, true},
        {ED50_F32, 23032, false},
        {ED50_F33, 23033, false},
        {WGS84_F32, 32632, false},
        {WGS84_F33, 32633, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-utm32")), 6707, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-utm32")), 7791, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-utm33")), 6708, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-utm33")), 7792, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-italy")), 6875, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-italy")), 7794, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-zone12")), 6876, false},
        {KIND_INDEX(SYSTEM_INDEX("rdn2008-zone12")), 7795, false},
        {KIND_INDEX(SYSTEM_INDEX("etrs89-utm32")), 25832, false},
        {KIND_INDEX(SYSTEM_INDEX("etrs89-utm33")), 25833, false},
    };
    static_assert(GRID_COUNT == 12);
    const std::string rome_json = projjson(4806);
    NEED_PROJ(rome_json);
    const double rome = number_after(rome_json, "longitude", rome_json.find("\"prime_meridian\""));
    ASSERT_TRUE(std::isfinite(rome));
    const Catalogue& c = CATALOGUE();
    for (const auto& r : rows) {
        const GridSystem& g = c.grids[r.k];
        const std::string json = projjson(r.epsg);
        const double lon0 = parameter(json, "Longitude of natural origin");
        ASSERT_TRUE(std::isfinite(lon0)) << g.key;
        EXPECT_NEAR(g.centralMeridian, (lon0 - (r.from_rome ? rome : 0.0)) * DEG, 1e-12) << g.key;
        EXPECT_EQ(g.falseEasting, parameter(json, "False easting")) << g.key;
        EXPECT_EQ(g.k0, parameter(json, "Scale factor at natural origin")) << g.key;
        const SystemRow& row = SYSTEMS[g.system];
        EXPECT_TRUE(row.epsg == r.epsg || row.epsgAlias == r.epsg) << g.key << " " << r.epsg;
        EXPECT_EQ(parameter(json, "False northing"), 0.0) << g.key;
        const EpsgEllipsoid e = ellipsoid_of(json);
        EXPECT_EQ(g.a, e.a) << g.key;
        EXPECT_NEAR(g.b, e.b, 0.0005) << g.key;
        EXPECT_EQ(g.a, c.datums[g.datum].a) << g.key;
    }
}

// ---------------------------------------------------------------------------
// Cadastral origins through GeographicLib's (geodesic) Cassini-Soldner centred
// on each: the origin is X = Y = 0 and points 20 km around agree with GEORET
// to its measured accuracy there (3e-5 m within 50 km). Then the worked
// examples: the Bessel position a report prints, projected exactly about the
// catalogue's origin, gives the X, Y the same report prints, to GEORET's
// measured accuracy at that distance (see cassini.hpp) plus the printing's
// rounding (0.005 m, and 0.0005" of the position: 0.016 m). Measured: 2 to
// 15 mm for Roma, Ocre, Valle Palombo and Siena (42 to 205 km), at most 8 cm
// at 410 km (Genova). An origin off by 0.1" is 3 m away.

struct ExamplePosition {
    const char* where;
    double lon, lat;  // sexagesimal, on the system's Bessel datum
};
// letter-A, point P.1, and letter-V, point Vertice 2.
const ExamplePosition P1_GENOVA{"letter-A P.1", 35649.994, 420824.573};
const ExamplePosition P1_ROMA{"letter-A P.1", 2458.842, 420824.762};
const ExamplePosition P1_CASTANEA{"letter-A P.1", -23907.511, 420824.583};
const ExamplePosition V2_GENOVA{"letter-V Vertice 2", 45026.712, 425119.622};

TEST(Catalogue, CadastralOriginsThroughTheExactProjection) {
    const struct {
        CadastralKey k;
        ExamplePosition p;
        double X, Y;    // m, as the report prints them
        double within;  // m
    } rows[] = {
        {Cat_SIENA, V2_GENOVA, -48464.40, 198549.74, 0.011 + 0.021},
        {Cat_ELBA, V2_GENOVA, 14182.61, 281135.52, 0.076 + 0.021},
        {Cat_GENOVA, P1_GENOVA, -250285.66, 324683.85, 1.58 + 0.021},
        {Cat_GORGONA, P1_GENOVA, -138659.35, 245830.88, 0.076 + 0.021},
        {Cat_MONTECRISTO, P1_GENOVA, -18703.52, 211503.02, 0.076 + 0.021},
        {Cat_CAPRAIA, V2_GENOVA, -13831.14, 319976.82, 0.31 + 0.021},
        {Cat_OCRE, P1_ROMA, -12653.67, -47509.23, 3e-5 + 0.021},
        {Cat_ROMA, P1_ROMA, 24152.74, 34414.39, 3e-5 + 0.021},
        {Cat_V_PALOMBO, P1_CASTANEA, 55371.83, -115004.70, 0.011 + 0.021},
    };
    const Catalogue& c = CATALOGUE();
    for (const auto& r : rows) {
        const CadastralSystem& s = c.cadastre[r.k];
        const Datum& d = c.datums[s.datum];
        ASSERT_EQ(d.a, BESSEL.a) << s.key;
        const GeographicLib::Geodesic geod(d.a, (d.a - d.b) / d.a);
        const GeographicLib::CassiniSoldner cs(s.phi0 / DEG, s.lam0 / DEG, geod);
        double x, y, lat, lon;
        cs.Forward(s.phi0 / DEG, s.lam0 / DEG, x, y);
        EXPECT_NEAR(x, 0.0, 1e-9) << s.key;
        EXPECT_NEAR(y, 0.0, 1e-9) << s.key;
        const CassiniPoint o = GEORET({d.a, d.b}, {s.lam0, s.phi0}, {s.lam0, s.phi0});
        EXPECT_EQ(o.X, 0.0) << s.key;
        EXPECT_EQ(o.Y, 0.0) << s.key;
        for (int az = 0; az < 360; az += 45) {
            cs.Reverse(20e3 * std::sin(az * DEG), 20e3 * std::cos(az * DEG), lat, lon);
            cs.Forward(lat, lon, x, y);
            const CassiniPoint q = GEORET({d.a, d.b}, {s.lam0, s.phi0}, {lon * DEG, lat * DEG});
            EXPECT_NEAR(q.X, y, 3e-5) << s.key << " azimuth " << az;
            EXPECT_NEAR(q.Y, x, 3e-5) << s.key << " azimuth " << az;
        }
        cs.Forward(RADIAN(r.p.lat) / DEG, RADIAN(r.p.lon) / DEG, x, y);
        EXPECT_NEAR(y, r.X, r.within) << s.key << " at " << r.p.where;
        EXPECT_NEAR(x, r.Y, r.within) << s.key << " at " << r.p.where;
    }
}

// Each datum reaches the hub and back through its own pair of shifts: the
// pair returns a point of Italy to within a few centimetres (a wrong pair
// would move it by metres or hundreds of metres).
TEST(Catalogue, EachDatumHasItsOwnPairOfShifts) {
    const Catalogue& c = CATALOGUE();
    const auto [X, Y, Z] = GEOG2XYZGC(HAYFORD.axes(), {0.0, 42.0 * DEG, 0.0});
    for (int k = ED50; k < DATUM_COUNT; ++k) {
        const Datum& d = c.datums[k];
        const auto [X2, Y2, Z2] = CONVERTI(d.fromHub, {X, Y, Z});
        const auto [X3, Y3, Z3] = CONVERTI(d.toHub, {X2, Y2, Z2});
        EXPECT_LT(std::hypot(X3 - X, Y3 - Y, Z3 - Z), 0.03) << d.key;
        EXPECT_GT(std::hypot(X2 - X, Y2 - Y, Z2 - Z), 50.0)
            << d.key << ": a shift that moves the point";
    }
}

TEST(Catalogue, BuiltOnce) { EXPECT_EQ(&CATALOGUE(), &CATALOGUE()); }

TEST(InputCases, TwentyTwoLettersEitherCase) {
    struct Row {
        char letter;
        Kind kind;
        DatumKey datum;
        int system;
    };
    const Row rows[] = {
        {'A', Kind::Geographic, Roma40, -1},
        {'B', Kind::Grid, Roma40, Roma40_FO},
        {'C', Kind::Grid, Roma40, Roma40_FE},
        {'D', Kind::Geographic, ED50, -1},
        {'E', Kind::Grid, ED50, ED50_F32},
        {'F', Kind::Grid, ED50, ED50_F33},
        {'G', Kind::Geographic, WGS84, -1},
        {'H', Kind::Grid, WGS84, WGS84_F32},
        {'I', Kind::Grid, WGS84, WGS84_F33},
        {'J', Kind::Mgrs, ED50, -1},
        {'L', Kind::Geographic, Bessel_GENOVA, -1},
        {'M', Kind::Cadastral, Bessel_GENOVA, Cat_SIENA},
        {'N', Kind::Cadastral, Bessel_GENOVA, Cat_ELBA},
        {'O', Kind::Cadastral, Bessel_GENOVA, Cat_MONTECRISTO},
        {'P', Kind::Cadastral, Bessel_GENOVA, Cat_GORGONA},
        {'Q', Kind::Cadastral, Bessel_GENOVA, Cat_GENOVA},
        {'R', Kind::Cadastral, Bessel_GENOVA, Cat_CAPRAIA},
        {'S', Kind::Geographic, Bessel_ROMA, -1},
        {'T', Kind::Cadastral, Bessel_ROMA, Cat_OCRE},
        {'U', Kind::Cadastral, Bessel_ROMA, Cat_ROMA},
        {'V', Kind::Geographic, Bessel_CASTANEA, -1},
        {'W', Kind::Cadastral, Bessel_CASTANEA, Cat_V_PALOMBO},
    };
    for (const Row& r : rows) {
        for (char typed : {r.letter, static_cast<char>(r.letter - 'A' + 'a')}) {
            const InputCase* ic = INPUT_CASE(typed);
            ASSERT_NE(ic, nullptr) << typed;
            EXPECT_EQ(ic->letter, r.letter) << typed;
            EXPECT_EQ(ic->kind, r.kind) << typed;
            EXPECT_EQ(ic->datum, r.datum) << typed;
            EXPECT_EQ(ic->index, r.system) << typed;
        }
    }
    // a plane input grid lies on the input datum, a cadastral system too
    for (const Row& r : rows) {
        if (r.kind == Kind::Grid) {
            EXPECT_EQ(CATALOGUE().grids[r.system].datum, r.datum) << r.letter;
        } else if (r.kind == Kind::Cadastral) {
            EXPECT_EQ(CATALOGUE().cadastre[r.system].datum, r.datum) << r.letter;
        }
    }
}

TEST(InputCases, OtherCharactersSelectNothing) {
    for (char c : std::string("KkZzXxYy \t0\n.@[`{")) EXPECT_EQ(INPUT_CASE(c), nullptr) << int(c);
    EXPECT_EQ(INPUT_CASE('\0'), nullptr);
    EXPECT_EQ(INPUT_CASE(static_cast<char>(0xC0)), nullptr);
}

}  // namespace
}  // namespace griv

// The catalogue tables and the menu letters, against the survey constants
// (sexagesimal values of the datum, grid and cadastral tables).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chains/catalogue.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"

namespace griv {
namespace {

TEST(Catalogue, DatumsEllipsoidsOffsetsAndShifts) {
    struct Row {
        DatumKey k;
        const char* key;
        Ellipsoid ell;
        double offset;  // sexagesimal
        Shift toHub, fromHub;
    };
    const Row rows[] = {
        {ED50, "ed50", HAYFORD, 122710.933, ED5_GW_RM4, RM4_ED5_GW},
        {WGS84, "wgs84", WGS84_ELL, 122707.658, W84_GW_RM4, RM4_W84_GW},
        {Bessel_GENOVA, "bessel-genova", BESSEL, 33151.131, BES_GE_RM4, RM4_BES_GE},
        {Bessel_ROMA, "bessel-roma", BESSEL, 0.0, BES_RS_RM4, RM4_BES_RS},
        {Bessel_CASTANEA, "bessel-castanea", BESSEL, -30406.155, BES_CA_RM4, RM4_BES_CA},
    };
    const Catalogue& c = CATALOGUE();
    EXPECT_EQ(c.datums[Roma40].key, "roma40");
    EXPECT_EQ(c.datums[Roma40].a, HAYFORD.a);
    EXPECT_EQ(c.datums[Roma40].b, HAYFORD.b);
    EXPECT_EQ(c.datums[Roma40].MM_OFFSET, 0.0);
    for (const Row& r : rows) {
        const Datum& d = c.datums[r.k];
        EXPECT_EQ(d.key, r.key);
        EXPECT_EQ(d.a, r.ell.a) << r.key;
        EXPECT_EQ(d.b, r.ell.b) << r.key;
        EXPECT_EQ(d.MM_OFFSET, RADIAN(r.offset)) << r.key;
        EXPECT_EQ(d.toHub, r.toHub) << r.key;
        EXPECT_EQ(d.fromHub, r.fromHub) << r.key;
    }
    // Castanea delle Furie lies west of Monte Mario: its offset is negative
    EXPECT_LT(c.datums[Bessel_CASTANEA].MM_OFFSET, 0.0);
}

TEST(Catalogue, GridsCentralMeridiansAndFalseEastings) {
    struct Row {
        GridKey k;
        DatumKey datum;
        double cm;  // sexagesimal
        double fe;
    };
    const Row rows[] = {
        {Roma40_FO, Roma40, -32708.4, 1500000.0}, {Roma40_FE, Roma40, 23251.6, 2520000.0},
        {ED50_F32, ED50, 90000.0, 500000.0},      {ED50_F33, ED50, 150000.0, 500000.0},
        {WGS84_F32, WGS84, 90000.0, 500000.0},    {WGS84_F33, WGS84, 150000.0, 500000.0},
    };
    const Catalogue& c = CATALOGUE();
    for (const Row& r : rows) {
        const GridSystem& g = c.grids[r.k];
        EXPECT_EQ(g.datum, r.datum) << g.key;
        EXPECT_EQ(g.a, c.datums[r.datum].a) << g.key;
        EXPECT_EQ(g.b, c.datums[r.datum].b) << g.key;
        EXPECT_EQ(g.centralMeridian, RADIAN(r.cm)) << g.key;
        EXPECT_EQ(g.falseEasting, r.fe) << g.key;
    }
    // Gauss-Boaga zones sit at 9 and 15 degrees east of Greenwich (to 0.01")
    const double mmRome = RADIAN(122708.4);
    EXPECT_NEAR(c.grids[Roma40_FO].centralMeridian + mmRome, RADIAN(90000.0), 1e-12);
    EXPECT_NEAR(c.grids[Roma40_FE].centralMeridian + mmRome, RADIAN(150000.0), 1e-12);
}

TEST(Catalogue, CadastralOriginsInTableOrder) {
    struct Row {
        CadastralKey k;
        const char* key;
        DatumKey datum;
        double lam0, phi0;  // sexagesimal
    };
    const Row rows[] = {
        {Cat_SIENA, "cat-siena", Bessel_GENOVA, 22439.027, 431903.126},
        {Cat_ELBA, "cat-elba", Bessel_GENOVA, 12358.74, 424646.24},
        {Cat_GENOVA, "cat-genova", Bessel_GENOVA, 104.18, 442738.02},
        {Cat_GORGONA, "cat-gorgona", Bessel_GENOVA, 5821.261, 432537.41},
        {Cat_MONTECRISTO, "cat-montecristo", Bessel_GENOVA, 12317.115, 422013.592},
        {Cat_CAPRAIA, "cat-capraia", Bessel_GENOVA, 5526.072, 430249.262},
        {Cat_OCRE, "cat-ocre", Bessel_ROMA, 5928.008, 421520.094},
        {Cat_ROMA, "cat-roma", Bessel_ROMA, 0.0, 415524.585},
        {Cat_V_PALOMBO, "cat-v-palombo", Bessel_CASTANEA, -11538.54, 413900.07},
    };
    const Catalogue& c = CATALOGUE();
    for (const Row& r : rows) {
        const CadastralSystem& s = c.cadastre[r.k];
        EXPECT_EQ(s.key, r.key);
        EXPECT_EQ(s.datum, r.datum) << r.key;
        EXPECT_EQ(s.lam0, RADIAN(r.lam0)) << r.key;
        EXPECT_EQ(s.phi0, RADIAN(r.phi0)) << r.key;
        EXPECT_EQ(c.datums[s.datum].a, BESSEL.a) << r.key;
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

// The reference systems of central Italy. Angles are kept in the source
// tables exactly as the survey documents give them (sexagesimal sGGPPSS.SSS)
// and turned into radians once, when the catalogue is first asked for.
#include "chains/catalogue.hpp"

#include "geodesy/angles.hpp"
#include "geodesy/ellipsoid.hpp"

namespace griv {
namespace {

struct DatumRow {
    const char* key;
    Ellipsoid ell;
    double MM_OFFSET;  // sexagesimal
    Shift toHub, fromHub;
};

struct GridRow {
    const char* key;
    DatumKey datum;
    double centralMeridian;  // sexagesimal, datum longitude
    double falseEasting;     // m
};

struct CadastralRow {
    const char* key;
    DatumKey datum;
    double lam0, phi0;  // sexagesimal, datum longitude and latitude of the origin
};

// Roma40 is the hub: it has no shift of its own, the entries are never read.
constexpr DatumRow DATUMS[DATUM_COUNT] = {
    {"Roma40", HAYFORD, 0.0, ED5_GW_RM4, RM4_ED5_GW},
    {"ED50", HAYFORD, 122710.933, ED5_GW_RM4, RM4_ED5_GW},
    {"WGS84", WGS84_ELL, 122707.658, W84_GW_RM4, RM4_W84_GW},
    {"Bessel_GENOVA", BESSEL, 33151.131, BES_GE_RM4, RM4_BES_GE},
    {"Bessel_ROMA", BESSEL, 0.0, BES_RS_RM4, RM4_BES_RS},
    {"Bessel_CASTANEA", BESSEL, -30406.155, BES_CA_RM4, RM4_BES_CA},
};

// Gauss-Boaga meridians are counted from Monte Mario, UTM ones from Greenwich.
constexpr GridRow GRIDS[GRID_COUNT] = {
    {"Roma40_FO", Roma40, -32708.4, 1500000.0},
    {"Roma40_FE", Roma40, 23251.6, 2520000.0},
    {"ED50_F32", ED50, 90000.0, 500000.0},
    {"ED50_F33", ED50, 150000.0, 500000.0},
    {"WGS84_F32", WGS84, 90000.0, 500000.0},
    {"WGS84_F33", WGS84, 150000.0, 500000.0},
};

constexpr CadastralRow CADASTRE[CADASTRAL_COUNT] = {
    {"Cat_SIENA", Bessel_GENOVA, 22439.027, 431903.126},
    {"Cat_ELBA", Bessel_GENOVA, 12358.74, 424646.24},
    {"Cat_GENOVA", Bessel_GENOVA, 104.18, 442738.02},
    {"Cat_GORGONA", Bessel_GENOVA, 5821.261, 432537.41},
    {"Cat_MONTECRISTO", Bessel_GENOVA, 12317.115, 422013.592},
    {"Cat_CAPRAIA", Bessel_GENOVA, 5526.072, 430249.262},
    {"Cat_OCRE", Bessel_ROMA, 5928.008, 421520.094},
    {"Cat_ROMA", Bessel_ROMA, 0.0, 415524.585},
    {"Cat_V_PALOMBO", Bessel_CASTANEA, -11538.54, 413900.07},
};

constexpr InputCase CASES[] = {
    {'A', CoordKind::Geographic, Roma40, -1},
    {'B', CoordKind::Plane, Roma40, Roma40_FO},
    {'C', CoordKind::Plane, Roma40, Roma40_FE},
    {'D', CoordKind::Geographic, ED50, -1},
    {'E', CoordKind::Plane, ED50, ED50_F32},
    {'F', CoordKind::Plane, ED50, ED50_F33},
    {'G', CoordKind::Geographic, WGS84, -1},
    {'H', CoordKind::Plane, WGS84, WGS84_F32},
    {'I', CoordKind::Plane, WGS84, WGS84_F33},
    {'J', CoordKind::Reference, ED50, -1},
    {'L', CoordKind::Geographic, Bessel_GENOVA, -1},
    {'M', CoordKind::Cadastral, Bessel_GENOVA, Cat_SIENA},
    {'N', CoordKind::Cadastral, Bessel_GENOVA, Cat_ELBA},
    {'O', CoordKind::Cadastral, Bessel_GENOVA, Cat_MONTECRISTO},
    {'P', CoordKind::Cadastral, Bessel_GENOVA, Cat_GORGONA},
    {'Q', CoordKind::Cadastral, Bessel_GENOVA, Cat_GENOVA},
    {'R', CoordKind::Cadastral, Bessel_GENOVA, Cat_CAPRAIA},
    {'S', CoordKind::Geographic, Bessel_ROMA, -1},
    {'T', CoordKind::Cadastral, Bessel_ROMA, Cat_OCRE},
    {'U', CoordKind::Cadastral, Bessel_ROMA, Cat_ROMA},
    {'V', CoordKind::Geographic, Bessel_CASTANEA, -1},
    {'W', CoordKind::Cadastral, Bessel_CASTANEA, Cat_V_PALOMBO},
};

Catalogue build() {
    Catalogue c{};
    for (int i = 0; i < DATUM_COUNT; ++i) {
        const DatumRow& r = DATUMS[i];
        c.datums[i] = {r.key, r.ell.a, r.ell.b, RADIAN(r.MM_OFFSET), r.toHub, r.fromHub};
    }
    for (int i = 0; i < GRID_COUNT; ++i) {
        const GridRow& r = GRIDS[i];
        const Datum& d = c.datums[r.datum];
        c.grids[i] = {r.key, r.datum, d.a, d.b, RADIAN(r.centralMeridian), r.falseEasting};
    }
    for (int i = 0; i < CADASTRAL_COUNT; ++i) {
        const CadastralRow& r = CADASTRE[i];
        c.cadastre[i] = {r.key, r.datum, RADIAN(r.lam0), RADIAN(r.phi0)};
    }
    return c;
}

}  // namespace

const Catalogue& CATALOGUE() {
    static const Catalogue c = build();
    return c;
}

const InputCase* INPUT_CASE(char letter) {
    const char up = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (const InputCase& row : CASES) {
        if (row.letter == up) return &row;
    }
    return nullptr;
}

}  // namespace griv

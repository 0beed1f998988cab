// The reference-system catalogue: one row per system, the single source from
// which the conversion, the dialogue's menu, report lines, print options and
// CSV columns, and the library's list of systems derive. Angles are kept as
// the survey documents give them (sexagesimal sGGPPSS.SSS) and turned into
// radians once, on first use.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "geodesy/Conversioni.hpp"
#include "geodesy/ellipsoid.hpp"
#include "griv/griv.hpp"

namespace griv {

// ---------------------------------------------------------------- datums

enum DatumKey { Roma40, ED50, WGS84, Bessel_GENOVA, Bessel_ROMA, Bessel_CASTANEA, DATUM_COUNT };

struct DatumRow {
    std::string_view key;
    const char* inputHeading;  // heading of the coordinate prompts
    Ellipsoid ell;
    double MM_OFFSET;      // sexagesimal: the datum longitude of Monte Mario
    Shift toHub, fromHub;  // never read for Roma40, the hub
};

inline constexpr char BESSEL_HEADING[] = " Sistemi catastali sull'ellissoide di Bessel";
inline constexpr DatumRow DATUMS[DATUM_COUNT] = {
    {"roma40", " Datum ROMA 1940 - ell.Hayford / Roma M.Mario", HAYFORD, 0.0, ED5_GW_RM4, RM4_ED5_GW},
    {"ed50", " Datum ED50 - ell.Hayford / Potsdam", HAYFORD, 122710.933, ED5_GW_RM4, RM4_ED5_GW},
    {"wgs84", " Datum WGS84 - ell.WGS84", WGS84_ELL, 122707.658, W84_GW_RM4, RM4_W84_GW},
    {"bessel-genova", BESSEL_HEADING, BESSEL, 33151.131, BES_GE_RM4, RM4_BES_GE},
    {"bessel-roma", BESSEL_HEADING, BESSEL, 0.0, BES_RS_RM4, RM4_BES_RS},
    {"bessel-castanea", BESSEL_HEADING, BESSEL, -30406.155, BES_CA_RM4, RM4_BES_CA},
};

// Monte Mario east of Greenwich on Roma 1940 (the Rome prime meridian), sexagesimal.
inline constexpr double ROME_MERIDIAN = 122708.4;

// ---------------------------------------------------------------- systems

struct SystemRow {
    std::string_view key;
    int epsg;      // 0: none
    char letter;   // menu letter, '\0': none
    Kind kind;
    DatumKey datum;
    // Geographic: added to the datum's own longitudes (sexagesimal).
    // Grid: central meridian, datum longitude (sexagesimal).
    // Cadastral: longitude of the origin, datum longitude (sexagesimal).
    double lon0;
    double phi0;          // cadastral: latitude of the origin (sexagesimal)
    double falseEasting;  // grid, m
    std::string_view description;
    // The dialogue's fixed formats.
    const char* reportLabel;  // label of its report line; nullptr: no line
    int question;             // place among the print-option questions; 0: not asked
    const char* questionText;
    bool classicCsv;  // has columns in GRIV.CSV
    const char* inputHeading;  // grid and cadastral: heading of its coordinate prompts
};

using K = Kind;
// Report lines follow this order; Gauss-Boaga central meridians are counted
// from Monte Mario, UTM ones from Greenwich.
inline constexpr SystemRow SYSTEMS[] = {
    {"roma40", 4265, '\0', K::Geographic, Roma40, ROME_MERIDIAN, 0, 0,
     "Roma 1940 geographic, longitude from Greenwich", nullptr, 0, nullptr, false, nullptr},
    {"roma40-mm", 4806, 'A', K::Geographic, Roma40, 0, 0, 0,
     "Roma 1940 geographic, longitude from Monte Mario",
     " Geog.ROMA40-ROMA M.MARIO    Long.", 1,
     " Vuoi le coordinate geografiche Roma 1940 ? <S>/<N> ", true, nullptr},
    {"ed50", 4230, 'D', K::Geographic, ED50, 0, 0, 0, "ED50 geographic",
     " Geog.ED50  -GREENWICH       Long.", 4,
     " Vuoi le coordinate geografiche ED50 ?      <S>/<N> ", true, nullptr},
    {"wgs84", 4326, 'G', K::Geographic, WGS84, 0, 0, 0, "WGS84 geographic",
     " Geog.WGS84 -GREENWICH       Long.", 8,
     " Vuoi le coordinate geografiche WGS84 ?     <S>/<N> ", true, nullptr},
    {"bessel-genova", 0, 'L', K::Geographic, Bessel_GENOVA, 0, 0, 0,
     "Bessel geographic, origin Genova Osservatorio, longitude from Genova",
     " Geog.BESSEL-GENOVA OSSERV.  Long.", 11,
     " Vuoi le geografiche BESSEL or.GENOVA ?     <S>/<N> ", false, nullptr},
    {"bessel-roma", 0, 'S', K::Geographic, Bessel_ROMA, 0, 0, 0,
     "Bessel geographic, origin Roma Monte Mario (Respighi), longitude from Monte Mario",
     " Geog.BESSEL-ROMA (RESPIGHI) Long.", 0, nullptr, false, nullptr},
    {"bessel-castanea", 0, 'V', K::Geographic, Bessel_CASTANEA, 0, 0, 0,
     "Bessel geographic, origin Castanea delle Furie, longitude from Castanea",
     " Geog.BESSEL-CASTANEA D.F.   Long.", 0, nullptr, false, nullptr},
    {"gb-west", 3003, 'B', K::Grid, Roma40, -32708.4, 0, 1500000.0,
     "Gauss-Boaga west zone (Roma 1940)", " GAUSS-BOAGA f.O E=", 2,
     " Vuoi le coordinate Gauss-Boaga fuso Ovest? <S>/<N> ", true, " Coordinate piane Gauss-Boaga fuso OVEST"},
    {"gb-east", 3004, 'C', K::Grid, Roma40, 23251.6, 0, 2520000.0,
     "Gauss-Boaga east zone (Roma 1940)", " GAUSS-BOAGA f.E E=", 3,
     " Vuoi le coordinate Gauss-Boaga fuso   Est? <S>/<N> ", true, " Coordinate piane Gauss-Boaga fuso EST"},
    {"utm32-ed50", 23032, 'E', K::Grid, ED50, 90000.0, 0, 500000.0, "UTM zone 32N on ED50",
     " UTM-ED50  f.32  E=", 5, " Vuoi le coordinate UTM-ED50 fuso 32 ?      <S>/<N> ", true, " Coordinate piane UTM fuso 32"},
    {"utm33-ed50", 23033, 'F', K::Grid, ED50, 150000.0, 0, 500000.0, "UTM zone 33N on ED50",
     " UTM-ED50  f.33  E=", 6, " Vuoi le coordinate UTM-ED50 fuso 33 ?      <S>/<N> ", true, " Coordinate piane UTM fuso 33"},
    {"utm32-wgs84", 32632, 'H', K::Grid, WGS84, 90000.0, 0, 500000.0, "UTM zone 32N on WGS84",
     " UTM-WGS84 f.32  E=", 9, " Vuoi le coordinate UTM-WGS84 fuso 32 ?     <S>/<N> ", true, " Coordinate piane UTM fuso 32"},
    {"utm33-wgs84", 32633, 'I', K::Grid, WGS84, 150000.0, 0, 500000.0, "UTM zone 33N on WGS84",
     " UTM-WGS84 f.33  E=", 10, " Vuoi le coordinate UTM-WGS84 fuso 33 ?     <S>/<N> ", true, " Coordinate piane UTM fuso 33"},
    {"mgrs-ed50", 0, 'J', K::Mgrs, ED50, 0, 0, 0, "MGRS reference on UTM-ED50",
     " Coord.univoca UTM-ED50 M.G.R.S.    ", 7,
     " Vuoi la coord.UTM-ED50 Mil.Grid Ref.System <S>/<N> ", false, nullptr},
    {"cat-siena", 0, 'M', K::Cadastral, Bessel_GENOVA, 22439.027, 431903.126, 0,
     "Cadastral Cassini-Soldner, origin Siena Torre del Mangia",
     " Catastali SIENA TORRE DEL MANGIA X=", 12,
     " Vuoi le catastali SIENA TORRE DEL MANGIA ? <S>/<N> ", true, " Coordinate catastali Siena - Torre del Mangia"},
    {"cat-elba", 0, 'N', K::Cadastral, Bessel_GENOVA, 12358.74, 424646.24, 0,
     "Cadastral Cassini-Soldner, origin Elba Monte Orello",
     " Catastali ELBA MONTE ORELLO      X=", 13,
     " Vuoi le catastali ELBA M.ORELLO ?          <S>/<N> ", true, " Coordinate catastali Elba - Monte Orello"},
    {"cat-genova", 0, 'Q', K::Cadastral, Bessel_GENOVA, 104.18, 442738.02, 0,
     "Cadastral Cassini-Soldner, origin Genova Forte Diamante",
     " Catastali GENOVA FORTE DIAMANTE  X=", 16,
     " Vuoi le catastali FORTE DIAMANTE ?         <S>/<N> ", true, " Coordinate catastali Genova - Forte Diamante"},
    {"cat-gorgona", 0, 'P', K::Cadastral, Bessel_GENOVA, 5821.261, 432537.41, 0,
     "Cadastral Cassini-Soldner, origin Gorgona Semaforo",
     " Catastali SEMAFORO-ISOLA GORGONA X=", 15,
     " Vuoi le catastali GORGONA SEMAFORO ?       <S>/<N> ", false, " Coordinate catastali Gorgona - Semaforo"},
    {"cat-montecristo", 0, 'O', K::Cadastral, Bessel_GENOVA, 12317.115, 422013.592, 0,
     "Cadastral Cassini-Soldner, origin Montecristo Monte Fortezza",
     " Catastali M.FORTEZZA-MONTECRISTO X=", 14,
     " Vuoi le catastali MONTECRISTO ?            <S>/<N> ", false, " Coordinate catastali Montecristo - Monte Fortezza"},
    {"cat-capraia", 0, 'R', K::Cadastral, Bessel_GENOVA, 5526.072, 430249.262, 0,
     "Cadastral Cassini-Soldner, origin Capraia Torre della Fortezza",
     " Catastali TORRE FORTEZZA-CAPRAIA X=", 17,
     " Vuoi le catastali CAPRAIA ?                <S>/<N> ", false, " Coordinate catastali Capraia - Torre della Fortezza"},
    {"cat-ocre", 0, 'T', K::Cadastral, Bessel_ROMA, 5928.008, 421520.094, 0,
     "Cadastral Cassini-Soldner, origin L'Aquila Monte Ocre",
     " Catastali M.OCRE-L'AQUILA        X=", 0, nullptr, true, " Coordinate catastali L'Aquila - Monte Ocre"},
    {"cat-roma", 0, 'U', K::Cadastral, Bessel_ROMA, 0.0, 415524.585, 0,
     "Cadastral Cassini-Soldner, origin Roma Monte Mario",
     " Catastali MONTE MARIO-ROMA       X=", 0, nullptr, true, " Coordinate catastali Roma - Monte Mario"},
    {"cat-v-palombo", 0, 'W', K::Cadastral, Bessel_CASTANEA, -11538.54, 413900.07, 0,
     "Cadastral Cassini-Soldner, origin Isernia Valle Palombo",
     " Catastali VALLE PALOMBO-ISERNIA  X=", 0, nullptr, true, " Coordinate catastali Isernia - Valle Palombo"},
    {"mgrs-wgs84", 0, '\0', K::Mgrs, WGS84, 0, 0, 0, "MGRS reference on UTM-WGS84", nullptr, 0,
     nullptr, false, nullptr},
};

inline constexpr int SYSTEM_COUNT = static_cast<int>(std::size(SYSTEMS));

constexpr int count_kind(Kind k) {
    int n = 0;
    for (const SystemRow& r : SYSTEMS) n += r.kind == k ? 1 : 0;
    return n;
}

// Position of a key in SYSTEMS; a key that is not there does not compile
// where a constant is asked for.
constexpr int SYSTEM_INDEX(std::string_view key) {
    for (int i = 0; i < SYSTEM_COUNT; ++i)
        if (SYSTEMS[i].key == key) return i;
    throw "no such system";
}

// Position of a system among the rows of its kind (the grids and cadastral
// systems are numbered in catalogue order).
constexpr int KIND_INDEX(int system) {
    int n = 0;
    for (int i = 0; i < system; ++i) n += SYSTEMS[i].kind == SYSTEMS[system].kind ? 1 : 0;
    return n;
}

inline constexpr int GRID_COUNT = count_kind(Kind::Grid);
inline constexpr int CADASTRAL_COUNT = count_kind(Kind::Cadastral);
inline constexpr int OPTION_QUESTIONS = [] {
    int n = 0;
    for (const SystemRow& r : SYSTEMS) n += r.question > 0 ? 1 : 0;
    return n;
}();

// Named positions of the grids and cadastral systems, as the tests and the
// drawing use them.
enum GridKey { Roma40_FO, Roma40_FE, ED50_F32, ED50_F33, WGS84_F32, WGS84_F33 };
enum CadastralKey {
    Cat_SIENA, Cat_ELBA, Cat_GENOVA, Cat_GORGONA, Cat_MONTECRISTO, Cat_CAPRAIA,
    Cat_OCRE, Cat_ROMA, Cat_V_PALOMBO
};
static_assert(KIND_INDEX(SYSTEM_INDEX("gb-west")) == Roma40_FO);
static_assert(KIND_INDEX(SYSTEM_INDEX("utm33-wgs84")) == WGS84_F33);
static_assert(KIND_INDEX(SYSTEM_INDEX("cat-siena")) == Cat_SIENA);
static_assert(KIND_INDEX(SYSTEM_INDEX("cat-v-palombo")) == Cat_V_PALOMBO);

// The questions are numbered 1..OPTION_QUESTIONS without gaps or repeats.
static_assert([] {
    for (int q = 1; q <= OPTION_QUESTIONS; ++q) {
        int seen = 0;
        for (const SystemRow& r : SYSTEMS) seen += r.question == q ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}());

// ---------------------------------------------------------------- radians

struct Datum {
    std::string_view key;
    double a, b;
    double MM_OFFSET;      // rad: datum longitude - Monte Mario longitude
    Shift toHub, fromHub;  // unused for Roma40
};

struct GridSystem {
    std::string_view key;
    int system;  // position in SYSTEMS
    DatumKey datum;
    double a, b;
    double centralMeridian;  // rad, datum longitude
    double falseEasting;     // m
};

struct CadastralSystem {
    std::string_view key;
    int system;
    DatumKey datum;
    double lam0, phi0;  // rad, datum longitude of the origin and its latitude
};

struct Catalogue {
    std::array<Datum, DATUM_COUNT> datums;
    std::array<GridSystem, GRID_COUNT> grids;
    std::array<CadastralSystem, CADASTRAL_COUNT> cadastre;
    std::array<double, SYSTEM_COUNT> lonShift;  // rad, geographic systems: added to datum longitudes
};

// Built once, thread-safely, on first use; never changed.
const Catalogue& CATALOGUE();

// ---------------------------------------------------------------- the menu

struct InputCase {
    char letter;  // upper case
    Kind kind;
    DatumKey datum;  // input datum
    int system;      // position in SYSTEMS
    int index;       // position among the grids or the cadastral systems; -1 otherwise
};

// The one answer to "which case does this menu letter select": the row of
// the letter in either case, nullptr when it selects no conversion.
const InputCase* INPUT_CASE(char letter);

}  // namespace griv

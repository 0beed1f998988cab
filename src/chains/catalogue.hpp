// The reference-system catalogue: one row per system, the single source from
// which the conversion, the dialogue's menu letters, report lines, print
// options and CSV columns, and the library's list of systems derive. The
// dialogue's own texts (the menu screen, src/app/griv.cpp, kept as typed; the
// report labels, questions and prompt headings, src/report/dialogue_texts.hpp)
// live with the dialogue, out of the installed library. Angles are kept as
// the survey documents give them (sexagesimal sGGPPSS.SSS) and turned into
// radians once, on first use.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <deque>
#include <string>
#include <vector>

#include "geodesy/Conversioni.hpp"
#include "geodesy/cassini_soldner.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"
#include "geodesy/geocentric.hpp"
#include "geodesy/helmert.hpp"
#include "geodesy/transverse_mercator.hpp"
#include "griv/griv.hpp"

namespace griv {

// ---------------------------------------------------------------- datums

// The dialogue knows the first six; RDN2008 and ETRS89 serve the library
// and the command line only.
enum DatumKey : int {
    Roma40,
    ED50,
    WGS84,
    Bessel_GENOVA,
    Bessel_ROMA,
    Bessel_CASTANEA,
    RDN2008,
    ETRS89,
    DATUM_COUNT
};
// At most this many datums in all: the built-in ones and those of a systems
// file (numbered from DATUM_COUNT on; sets of datums are bit masks).
inline constexpr int DATUM_MAX = 32;
inline constexpr unsigned DIALOGUE_DATUMS = (1u << (Bessel_CASTANEA + 1)) - 1;

struct DatumRow {
    std::string_view key;
    Ellipsoid ell;
    double MM_OFFSET;      // sexagesimal: the datum longitude of Monte Mario
    Shift toHub, fromHub;  // never read for Roma40, the hub
    // Its longitudes count from Greenwich; otherwise from the datum's own
    // origin meridian, which lies ROME_MERIDIAN - MM_OFFSET east of Greenwich
    // by Roma 1940's Monte Mario (the convention of the areas and of the
    // PROJ definitions).
    bool fromGreenwich = false;
    // The name of that origin meridian (the WKT's prime meridian); empty
    // for a datum counted from Greenwich.
    std::string_view meridian = {};
};

inline constexpr DatumRow DATUMS[DATUM_COUNT] = {
    {"roma40", HAYFORD, 0.0, ED5_GW_RM4, RM4_ED5_GW, false, "Roma Monte Mario"},
    {"ed50", HAYFORD, 122710.933, ED5_GW_RM4, RM4_ED5_GW, true},
    {"wgs84", WGS84_ELL, 122707.658, W84_GW_RM4, RM4_W84_GW, true},
    {"bessel-genova", BESSEL, 33151.131, BES_GE_RM4, RM4_BES_GE, false, "Genova"},
    {"bessel-roma", BESSEL, 0.0, BES_RS_RM4, RM4_BES_RS, false, "Roma Monte Mario"},
    {"bessel-castanea", BESSEL, -30406.155, BES_CA_RM4, RM4_BES_CA, false,
     "Castanea delle Furie"},
    // Both realise the same geocentric frame as the program's WGS84 (EPSG's
    // null transformations 6711 and 1149, stated 1 m): WGS84's shift set on
    // the GRS80 ellipsoid.
    {"rdn2008", GRS80, 122707.658, W84_GW_RM4, RM4_W84_GW, true},
    {"etrs89", GRS80, 122707.658, W84_GW_RM4, RM4_W84_GW, true},
};

// Monte Mario east of Greenwich on Roma 1940 (the Rome prime meridian), sexagesimal.
inline constexpr double ROME_MERIDIAN = 122708.4;

// ---------------------------------------------------------------- systems

// The area where a system is meant to be used: latitude and Greenwich
// longitude bounds, degrees, on the system's datum.
struct AreaRow {
    double south, west, north, east;
};

// A row names only what it has: every field left out is zero, empty or null.
struct SystemRow {
    std::string_view key;
    int epsg = 0;        // 0: none
    int epsgAlias = 0;   // a second EPSG code of the same system (axis order E, N)
    char letter = '\0';  // menu letter, '\0': none
    Kind kind;
    DatumKey datum;
    // Geographic: added to the datum's own longitudes (sexagesimal).
    // Grid: central meridian, datum longitude (sexagesimal).
    // Cadastral: longitude of the origin, datum longitude (sexagesimal).
    double lon0 = 0.0;
    double phi0 = 0.0;          // cadastral: latitude of the origin (sexagesimal)
    // A row of a systems file: lon0 and phi0 are radians already.
    bool radians = false;
    double falseEasting = 0.0;   // grid and cadastral (added to Y), m
    double falseNorthing = 0.0;  // grid and cadastral (added to X), m; built-in rows have none
    double k0 = GAUSS_K0;       // grid: scale on the central meridian
    // EPSG's area of use; cadastral systems and the Bessel datums have none
    // there and take CADASTRAL_REACH about their origins instead.
    AreaRow area{};
    std::string_view description;
    // Other names people type for the system, between commas, lower case
    // ("gauss-boaga-ovest,gb-ovest"); find_system takes them as the key.
    std::string_view aliases = {};
    // The dialogue's fixed formats (its texts: report/dialogue_texts.hpp).
    int question = 0;         // place among the print-option questions; 0: not asked
    bool classicCsv = false;  // has columns in GRIV.CSV
};

using K = Kind;
// Report lines follow this order; Gauss-Boaga central meridians are counted
// from Monte Mario, UTM ones from Greenwich.
inline constexpr SystemRow SYSTEMS[] = {
    {.key = "roma40",
     .epsg = 4265,
     .kind = K::Geographic,
     .datum = Roma40,
     .lon0 = ROME_MERIDIAN,
     .area = {34.76, 5.93, 47.1, 18.99},
     .description = "Roma 1940 geographic, longitude from Greenwich",
     .aliases = "monte-mario,roma-1940"},
    {.key = "roma40-mm",
     .epsg = 4806,
     .letter = 'A',
     .kind = K::Geographic,
     .datum = Roma40,
     .area = {34.76, 5.93, 47.1, 18.99},
     .description = "Roma 1940 geographic, longitude from Monte Mario",
     .aliases = "monte-mario-roma,roma40-roma",
     .question = 1,
     .classicCsv = true},
    {.key = "ed50",
     .epsg = 4230,
     .letter = 'D',
     .kind = K::Geographic,
     .datum = ED50,
     .area = {25.71, -16.1, 84.73, 48.61},
     .description = "ED50 geographic",
     .aliases = "ed-50",
     .question = 4,
     .classicCsv = true},
    {.key = "wgs84",
     .epsg = 4326,
     .letter = 'G',
     .kind = K::Geographic,
     .datum = WGS84,
     .area = {-90.0, -180.0, 90.0, 180.0},
     .description = "WGS84 geographic",
     .aliases = "wgs-84",
     .question = 8,
     .classicCsv = true},
    {.key = "bessel-genova",
     .letter = 'L',
     .kind = K::Geographic,
     .datum = Bessel_GENOVA,
     .description = "Bessel geographic, origin Genova Osservatorio, longitude from Genova",
     .question = 11},
    {.key = "bessel-roma",
     .letter = 'S',
     .kind = K::Geographic,
     .datum = Bessel_ROMA,
     .description =
         "Bessel geographic, origin Roma Monte Mario (Respighi), longitude from Monte Mario"},
    {.key = "bessel-castanea",
     .letter = 'V',
     .kind = K::Geographic,
     .datum = Bessel_CASTANEA,
     .description = "Bessel geographic, origin Castanea delle Furie, longitude from Castanea"},
    {.key = "gb-west",
     .epsg = 3003,
     .letter = 'B',
     .kind = K::Grid,
     .datum = Roma40,
     .lon0 = -32708.4,
     .falseEasting = 1500000.0,
     .area = {36.53, 5.93, 47.04, 12.0},
     .description = "Gauss-Boaga west zone (Roma 1940)",
     .aliases = "gauss-boaga-ovest,gb-ovest,gauss-boaga-west,monte-mario-italy-1,gb-fuso-ovest",
     .question = 2,
     .classicCsv = true},
    {.key = "gb-east",
     .epsg = 3004,
     .letter = 'C',
     .kind = K::Grid,
     .datum = Roma40,
     .lon0 = 23251.6,
     .falseEasting = 2520000.0,
     .area = {34.76, 12.0, 47.1, 18.99},
     .description = "Gauss-Boaga east zone (Roma 1940)",
     .aliases = "gauss-boaga-est,gb-est,gauss-boaga-east,monte-mario-italy-2,gb-fuso-est",
     .question = 3,
     .classicCsv = true},
    {.key = "utm32-ed50",
     .epsg = 23032,
     .letter = 'E',
     .kind = K::Grid,
     .datum = ED50,
     .lon0 = 90000.0,
     .falseEasting = 500000.0,
     .area = {36.53, 5.99, 84.33, 12.01},
     .description = "UTM zone 32N on ED50",
     .question = 5,
     .classicCsv = true},
    {.key = "utm33-ed50",
     .epsg = 23033,
     .letter = 'F',
     .kind = K::Grid,
     .datum = ED50,
     .lon0 = 150000.0,
     .falseEasting = 500000.0,
     .area = {34.49, 12.0, 84.42, 18.01},
     .description = "UTM zone 33N on ED50",
     .question = 6,
     .classicCsv = true},
    {.key = "utm32-wgs84",
     .epsg = 32632,
     .letter = 'H',
     .kind = K::Grid,
     .datum = WGS84,
     .lon0 = 90000.0,
     .falseEasting = 500000.0,
     .area = {0.0, 6.0, 84.0, 12.0},
     .description = "UTM zone 32N on WGS84",
     .question = 9,
     .classicCsv = true},
    {.key = "utm33-wgs84",
     .epsg = 32633,
     .letter = 'I',
     .kind = K::Grid,
     .datum = WGS84,
     .lon0 = 150000.0,
     .falseEasting = 500000.0,
     .area = {0.0, 12.0, 84.0, 18.0},
     .description = "UTM zone 33N on WGS84",
     .question = 10,
     .classicCsv = true},
    {.key = "mgrs-ed50",
     .letter = 'J',
     .kind = K::Mgrs,
     .datum = ED50,
     .area = {25.71, -16.1, 84.73, 48.61},
     .description = "MGRS reference on UTM-ED50",
     .question = 7},
    {.key = "cat-siena",
     .letter = 'M',
     .kind = K::Cadastral,
     .datum = Bessel_GENOVA,
     .lon0 = 22439.027,
     .phi0 = 431903.126,
     .description = "Cadastral Cassini-Soldner, origin Siena Torre del Mangia",
     .question = 12,
     .classicCsv = true},
    {.key = "cat-elba",
     .letter = 'N',
     .kind = K::Cadastral,
     .datum = Bessel_GENOVA,
     .lon0 = 12358.74,
     .phi0 = 424646.24,
     .description = "Cadastral Cassini-Soldner, origin Elba Monte Orello",
     .aliases = "cat-monte-orello",
     .question = 13,
     .classicCsv = true},
    {.key = "cat-genova",
     .letter = 'Q',
     .kind = K::Cadastral,
     .datum = Bessel_GENOVA,
     .lon0 = 104.18,
     .phi0 = 442738.02,
     .description = "Cadastral Cassini-Soldner, origin Genova Forte Diamante",
     .aliases = "cat-forte-diamante",
     .question = 16,
     .classicCsv = true},
    {.key = "cat-gorgona",
     .letter = 'P',
     .kind = K::Cadastral,
     .datum = Bessel_GENOVA,
     .lon0 = 5821.261,
     .phi0 = 432537.41,
     .description = "Cadastral Cassini-Soldner, origin Gorgona Semaforo",
     .question = 15},
    {.key = "cat-montecristo",
     .letter = 'O',
     .kind = K::Cadastral,
     .datum = Bessel_GENOVA,
     .lon0 = 12317.115,
     .phi0 = 422013.592,
     .description = "Cadastral Cassini-Soldner, origin Montecristo Monte Fortezza",
     .aliases = "cat-monte-fortezza",
     .question = 14},
    {.key = "cat-capraia",
     .letter = 'R',
     .kind = K::Cadastral,
     .datum = Bessel_GENOVA,
     .lon0 = 5526.072,
     .phi0 = 430249.262,
     .description = "Cadastral Cassini-Soldner, origin Capraia Torre della Fortezza",
     .question = 17},
    {.key = "cat-ocre",
     .letter = 'T',
     .kind = K::Cadastral,
     .datum = Bessel_ROMA,
     .lon0 = 5928.008,
     .phi0 = 421520.094,
     .description = "Cadastral Cassini-Soldner, origin L'Aquila Monte Ocre",
     .aliases = "cat-aquila,cat-l-aquila,cat-laquila,cat-monte-ocre",
     .classicCsv = true},
    {.key = "cat-roma",
     .letter = 'U',
     .kind = K::Cadastral,
     .datum = Bessel_ROMA,
     .lon0 = 0.0,
     .phi0 = 415524.585,
     .description = "Cadastral Cassini-Soldner, origin Roma Monte Mario",
     .aliases = "cat-monte-mario",
     .classicCsv = true},
    {.key = "cat-v-palombo",
     .letter = 'W',
     .kind = K::Cadastral,
     .datum = Bessel_CASTANEA,
     .lon0 = -11538.54,
     .phi0 = 413900.07,
     .description = "Cadastral Cassini-Soldner, origin Isernia Valle Palombo",
     .aliases = "cat-isernia,cat-valle-palombo",
     .classicCsv = true},
    {.key = "mgrs-wgs84",
     .kind = K::Mgrs,
     .datum = WGS84,
     .area = {-90.0, -180.0, 90.0, 180.0},
     .description = "MGRS reference on UTM-WGS84"},
    // The official frame (RDN2008, ETRF2000 at epoch 2008.0) and ETRS89, both
    // taken as the program's WGS84 (see their datum rows). The EPSG codes
    // without the alias order their axes N, E; the columns stay E, N.
    {.key = "rdn2008",
     .epsg = 6706,
     .kind = K::Geographic,
     .datum = RDN2008,
     .area = {34.76, 5.93, 47.1, 18.99},
     .description = "RDN2008 (ETRF2000) geographic; the same frame as WGS84 here"},
    {.key = "rdn2008-utm32",
     .epsg = 6707,
     .epsgAlias = 7791,
     .kind = K::Grid,
     .datum = RDN2008,
     .lon0 = 90000.0,
     .falseEasting = 500000.0,
     .area = {36.53, 5.93, 47.04, 12.0},
     .description = "RDN2008 / UTM zone 32N"},
    {.key = "rdn2008-utm33",
     .epsg = 6708,
     .epsgAlias = 7792,
     .kind = K::Grid,
     .datum = RDN2008,
     .lon0 = 150000.0,
     .falseEasting = 500000.0,
     .area = {34.79, 12.0, 47.1, 18.0},
     .description = "RDN2008 / UTM zone 33N"},
    {.key = "rdn2008-italy",
     .epsg = 6875,
     .epsgAlias = 7794,
     .kind = K::Grid,
     .datum = RDN2008,
     .lon0 = 120000.0,
     .falseEasting = 7000000.0,
     .k0 = 0.9985,
     .area = {34.76, 5.93, 47.1, 18.99},
     .description = "RDN2008 / Italy zone: transverse Mercator 12 E, scale 0.9985"},
    {.key = "rdn2008-zone12",
     .epsg = 6876,
     .epsgAlias = 7795,
     .kind = K::Grid,
     .datum = RDN2008,
     .lon0 = 120000.0,
     .falseEasting = 3000000.0,
     .k0 = 1.0,
     .area = {34.76, 5.93, 47.1, 18.99},
     .description = "RDN2008 / Zone 12: transverse Mercator 12 E, scale 1"},
    {.key = "etrs89",
     .epsg = 4258,
     .kind = K::Geographic,
     .datum = ETRS89,
     .area = {32.88, -16.1, 84.73, 40.18},
     .description = "ETRS89 geographic; the same frame as WGS84 here"},
    {.key = "etrs89-utm32",
     .epsg = 25832,
     .kind = K::Grid,
     .datum = ETRS89,
     .lon0 = 90000.0,
     .falseEasting = 500000.0,
     .area = {38.76, 6.0, 84.33, 12.01},
     .description = "ETRS89 / UTM zone 32N"},
    {.key = "etrs89-utm33",
     .epsg = 25833,
     .kind = K::Grid,
     .datum = ETRS89,
     .lon0 = 150000.0,
     .falseEasting = 500000.0,
     .area = {46.4, 12.0, 84.42, 18.01},
     .description = "ETRS89 / UTM zone 33N"},
};

// How far from its origin a cadastral system is taken to be meant (km); a
// Bessel datum's area holds the areas of its cadastral systems.
inline constexpr double CADASTRAL_REACH = 120.0;

// The built-in rows; the catalogue in use (CATALOGUE().rows) is these rows
// followed by the rows of a systems file (griv::load_systems), so a
// position below SYSTEM_COUNT names the same system in both. The dialogue,
// its files and the classic reports know the built-in rows only.
inline constexpr int SYSTEM_COUNT = static_cast<int>(std::size(SYSTEMS));

// A set of catalogue rows (bit i: row i), of any size: two words held in
// place, more on the heap. The one set type of systems.
class SystemSet {
public:
    SystemSet() = default;
    // Rows 0 .. n-1.
    static SystemSet first(int n) {
        SystemSet s;
        if (n <= 0) return s;
        s.insert(n - 1);  // every word there
        const std::size_t full = static_cast<std::size_t>(n) / 64;
        for (std::size_t w = 0; w < full; ++w) s.word(w) = ~std::uint64_t{0};
        if (n % 64) s.word(full) = (std::uint64_t{1} << (n % 64)) - 1;
        return s;
    }
    void insert(int i) {
        const std::size_t w = static_cast<std::size_t>(i) / 64;
        if (w >= IN_PLACE && more_.size() <= w - IN_PLACE) more_.resize(w - IN_PLACE + 1, 0);
        word(w) |= std::uint64_t{1} << (static_cast<unsigned>(i) % 64);
    }
    bool contains(int i) const {
        const std::size_t w = static_cast<std::size_t>(i) / 64;
        if (w >= IN_PLACE && w - IN_PLACE >= more_.size()) return false;
        return (word_at(w) >> (static_cast<unsigned>(i) % 64)) & 1u;
    }
    // One past the highest row the set can hold; rows from there on are out.
    int bound() const { return static_cast<int>((IN_PLACE + more_.size()) * 64); }

private:
    static constexpr std::size_t IN_PLACE = 2;
    std::uint64_t& word(std::size_t w) { return w < IN_PLACE ? here_[w] : more_[w - IN_PLACE]; }
    std::uint64_t word_at(std::size_t w) const { return w < IN_PLACE ? here_[w] : more_[w - IN_PLACE]; }
    std::uint64_t here_[IN_PLACE] = {};
    std::vector<std::uint64_t> more_;
};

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
    double MM_OFFSET;                  // rad: datum longitude - Monte Mario longitude
    ShiftParams toHub, fromHub;        // unused for Roma40
    Ellipsoid ell;
    bool fromGreenwich;                // as DatumRow::fromGreenwich
    int shifts;                        // which sets: equal for datums of the same sets
};

// A datum of a systems file: on `ell`, longitudes from Monte Mario, its
// seven parameters to Roma 1940 `toHub` (CONVERTI's form, on the geocentric
// frames with X in the Monte Mario meridian); the way back its inverse to
// first order in the rotations (classic profile) or its exact inverse
// (exact profile).
struct AddedDatum {
    std::string_view key;
    Ellipsoid ell;
    ShiftParams toHub;
};

struct GridSystem {
    std::string_view key;
    int system;  // position in SYSTEMS
    DatumKey datum;
    double a, b;
    double centralMeridian;  // rad, datum longitude
    double falseEasting;     // m
    double k0;               // scale on the central meridian
};

struct CadastralSystem {
    std::string_view key;
    int system;
    DatumKey datum;
    double lam0, phi0;  // rad, datum longitude of the origin and its latitude
};

// The exact profile's objects for a datum: its geocentric conversion, the
// shift from Roma 1940 (its reverse goes back), its UTM for MGRS references.
struct ExactDatum {
    Geocentric geocentric;
    Helmert fromHub;
    TransverseMercator utm;
    // A datum of a systems file: fromHub is its set to the hub, applied
    // forward to reach the hub and reversed from it.
    bool givenToHub = false;
};

// The catalogue in use: the built-in rows and those a systems file added,
// with every row's numbers in radians. Indexed by row: rows, kindIndex,
// lonShift, areas, infos; by kindIndex: grids, cadastre and the exact
// profile's objects.
struct Catalogue {
    std::vector<Datum> datums;  // the built-in ones, then those of a systems file
    std::vector<SystemRow> rows;
    std::vector<int> kindIndex;  // position among the rows of its kind
    std::vector<GridSystem> grids;
    std::vector<CadastralSystem> cadastre;
    std::vector<double> lonShift;  // rad, geographic systems: added to datum longitudes
    std::vector<AreaRow> areas;
    std::vector<SystemInfo> infos;  // the library's view of each row
    // The exact profile: one per datum, per grid, per cadastral system, in
    // the order of the arrays above.
    std::vector<ExactDatum> exactDatums;
    std::vector<TransverseMercator> exactGrids;
    std::vector<CassiniSoldner> exactCadastre;
    // The text of added rows (rows hold views of it).
    std::deque<std::string> text;

    int size() const { return static_cast<int>(rows.size()); }
};

// The catalogue of the built-in rows and those added by load_catalogue; the
// built-in one is built on first use, thread-safely. Rows are added before
// conversions start: a load while another thread converts is not allowed.
// A catalogue once returned is never changed nor freed (a load makes a new
// one), so a reference stays valid, showing the rows of its time.
namespace detail {
extern std::atomic<const Catalogue*> current_catalogue;
const Catalogue& first_catalogue();
}  // namespace detail
inline const Catalogue& CATALOGUE() {
    if (const Catalogue* c = detail::current_catalogue.load(std::memory_order_acquire)) return *c;
    return detail::first_catalogue();
}

// Makes the built-in rows followed by `added` (their text views held by
// `text`, moved in) the catalogue in use; throws Error, leaving the catalogue
// as it was, when a row cannot be built. Not thread-safe (see CATALOGUE).
void load_catalogue(std::vector<SystemRow> added, std::deque<std::string> text,
                    std::vector<AddedDatum> datums = {});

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

// The reference-system catalogue: datums, grids and cadastral systems, with
// their angles converted once from the sexagesimal notation to radians.
#pragma once

#include <array>

#include "geodesy/Conversioni.hpp"

namespace griv {

enum DatumKey { Roma40, ED50, WGS84, Bessel_GENOVA, Bessel_ROMA, Bessel_CASTANEA, DATUM_COUNT };
enum GridKey { Roma40_FO, Roma40_FE, ED50_F32, ED50_F33, WGS84_F32, WGS84_F33, GRID_COUNT };
enum CadastralKey {
    Cat_SIENA, Cat_ELBA, Cat_GENOVA, Cat_GORGONA, Cat_MONTECRISTO, Cat_CAPRAIA,
    Cat_OCRE, Cat_ROMA, Cat_V_PALOMBO, CADASTRAL_COUNT
};

struct Datum {
    const char* key;
    double a, b;
    double MM_OFFSET;  // rad: datum longitude - Monte Mario longitude
    Shift toHub, fromHub;  // unused for Roma40
};

struct GridSystem {
    const char* key;
    DatumKey datum;
    double a, b;
    double centralMeridian;  // rad, datum longitude
    double falseEasting;     // m
};

struct CadastralSystem {
    const char* key;
    DatumKey datum;
    double lam0, phi0;  // rad, datum longitude of the origin and its latitude
};

struct Catalogue {
    std::array<Datum, DATUM_COUNT> datums;
    std::array<GridSystem, GRID_COUNT> grids;
    std::array<CadastralSystem, CADASTRAL_COUNT> cadastre;
};

// Built on first use (start-up calls it once) and never changed.
const Catalogue& CATALOGUE();

enum class CoordKind { Geographic, Plane, Cadastral, Reference };

struct InputCase {
    char letter;       // upper case
    CoordKind kind;
    DatumKey datum;    // input datum
    int system;        // GridKey for Plane, CadastralKey for Cadastral, -1 otherwise
};

// Row of the InputCase table for a menu letter in either case; nullptr when
// the letter selects no conversion.
const InputCase* INPUT_CASE(char letter);

}  // namespace griv

// The 22 report lines as the test reads them: the selection that governs each
// line, its exact label, its record length, and the fields it shows
// (geographic: longitude, latitude, height; plane: east, north, convergence,
// scale factor; cadastral: X, Y).
#pragma once

#include <cstddef>

#include "app/print_selection.hpp"
#include "report/point_result.hpp"

namespace griv_test {

enum class Kind { Geographic, Plane, Mgrs, Cadastral };

struct LabelledLine {
    bool griv::PrintSelection::*print;
    const char* label;
    std::size_t length;
    Kind kind;
    double griv::PointResult::*v[4];
};

using S = griv::PrintSelection;
using P = griv::PointResult;

inline const LabelledLine LINES[22] = {
    {&S::PRINT_Roma40, " Geog.ROMA40-ROMA M.MARIO    Long.", 78, Kind::Geographic,
     {&P::Long_Roma40, &P::Lat_Roma40, &P::Q_Roma40}},
    {&S::PRINT_ED50, " Geog.ED50  -GREENWICH       Long.", 78, Kind::Geographic,
     {&P::Long_ED50, &P::Lat_ED50, &P::Q_ED50}},
    {&S::PRINT_WGS84, " Geog.WGS84 -GREENWICH       Long.", 78, Kind::Geographic,
     {&P::Long_WGS84, &P::Lat_WGS84, &P::Q_WGS84}},
    {&S::PRINT_Bessel_GENOVA, " Geog.BESSEL-GENOVA OSSERV.  Long.", 78, Kind::Geographic,
     {&P::Long_Bessel_GENOVA, &P::Lat_Bessel_GENOVA, &P::Q_Bessel_GENOVA}},
    {&S::PRINT_Bessel_ROMA, " Geog.BESSEL-ROMA (RESPIGHI) Long.", 78, Kind::Geographic,
     {&P::Long_Bessel_ROMA, &P::Lat_Bessel_ROMA, &P::Q_Bessel_ROMA}},
    {&S::PRINT_Bessel_CASTANEA, " Geog.BESSEL-CASTANEA D.F.   Long.", 78, Kind::Geographic,
     {&P::Long_Bessel_CASTANEA, &P::Lat_Bessel_CASTANEA, &P::Q_Bessel_CASTANEA}},
    {&S::PRINT_Roma40_FO, " GAUSS-BOAGA f.O E=", 76, Kind::Plane,
     {&P::Est_Roma40_FO, &P::Nord_Roma40_FO, &P::Conv_merid_Roma40_FO, &P::Tau_Roma40_FO}},
    {&S::PRINT_Roma40_FE, " GAUSS-BOAGA f.E E=", 76, Kind::Plane,
     {&P::Est_Roma40_FE, &P::Nord_Roma40_FE, &P::Conv_merid_Roma40_FE, &P::Tau_Roma40_FE}},
    {&S::PRINT_ED50_F32, " UTM-ED50  f.32  E=", 76, Kind::Plane,
     {&P::Est_ED50_F32, &P::Nord_ED50_F32, &P::Conv_merid_ED50_F32, &P::Tau_ED50_F32}},
    {&S::PRINT_ED50_F33, " UTM-ED50  f.33  E=", 76, Kind::Plane,
     {&P::Est_ED50_F33, &P::Nord_ED50_F33, &P::Conv_merid_ED50_F33, &P::Tau_ED50_F33}},
    {&S::PRINT_WGS84_F32, " UTM-WGS84 f.32  E=", 76, Kind::Plane,
     {&P::Est_WGS84_F32, &P::Nord_WGS84_F32, &P::Conv_merid_WGS84_F32, &P::Tau_WGS84_F32}},
    {&S::PRINT_WGS84_F33, " UTM-WGS84 f.33  E=", 76, Kind::Plane,
     {&P::Est_WGS84_F33, &P::Nord_WGS84_F33, &P::Conv_merid_WGS84_F33, &P::Tau_WGS84_F33}},
    {&S::PRINT_MGRS, " Coord.univoca UTM-ED50 M.G.R.S.    ", 49, Kind::Mgrs, {}},
    {&S::PRINT_Cat_SIENA, " Catastali SIENA TORRE DEL MANGIA X=", 61, Kind::Cadastral,
     {&P::X_Cat_SIENA, &P::Y_Cat_SIENA}},
    {&S::PRINT_Cat_ELBA, " Catastali ELBA MONTE ORELLO      X=", 61, Kind::Cadastral,
     {&P::X_Cat_ELBA, &P::Y_Cat_ELBA}},
    {&S::PRINT_Cat_GENOVA, " Catastali GENOVA FORTE DIAMANTE  X=", 61, Kind::Cadastral,
     {&P::X_Cat_GENOVA, &P::Y_Cat_GENOVA}},
    {&S::PRINT_Cat_GORGONA, " Catastali SEMAFORO-ISOLA GORGONA X=", 61, Kind::Cadastral,
     {&P::X_Cat_GORGONA, &P::Y_Cat_GORGONA}},
    {&S::PRINT_Cat_MONTECRISTO, " Catastali M.FORTEZZA-MONTECRISTO X=", 61, Kind::Cadastral,
     {&P::X_Cat_MONTECRISTO, &P::Y_Cat_MONTECRISTO}},
    {&S::PRINT_Cat_CAPRAIA, " Catastali TORRE FORTEZZA-CAPRAIA X=", 61, Kind::Cadastral,
     {&P::X_Cat_CAPRAIA, &P::Y_Cat_CAPRAIA}},
    {&S::PRINT_Cat_OCRE, " Catastali M.OCRE-L'AQUILA        X=", 61, Kind::Cadastral,
     {&P::X_Cat_OCRE, &P::Y_Cat_OCRE}},
    {&S::PRINT_Cat_ROMA, " Catastali MONTE MARIO-ROMA       X=", 61, Kind::Cadastral,
     {&P::X_Cat_ROMA, &P::Y_Cat_ROMA}},
    {&S::PRINT_Cat_V_PALOMBO, " Catastali VALLE PALOMBO-ISERNIA  X=", 61, Kind::Cadastral,
     {&P::X_Cat_V_PALOMBO, &P::Y_Cat_V_PALOMBO}},
};

// Every selection set to `on`.
inline griv::PrintSelection all_selections(bool on) {
    griv::PrintSelection s;
    for (const LabelledLine& l : LINES) s.*l.print = on;
    return s;
}

}  // namespace griv_test

// The complete result of one point, as the report, the CSV row and the
// drawing read it. Angles in radians, lengths in metres, longitudes counted
// from each datum's own reference meridian, eastings with false easting.
#pragma once

#include <string>

namespace griv {

struct PointResult {
    std::string CODICE;  // exactly 64 characters
    double Long_Roma40, Lat_Roma40, Q_Roma40;
    double Long_ED50, Lat_ED50, Q_ED50;
    double Long_WGS84, Lat_WGS84, Q_WGS84;
    double Long_Bessel_GENOVA, Lat_Bessel_GENOVA, Q_Bessel_GENOVA;
    double Long_Bessel_ROMA, Lat_Bessel_ROMA, Q_Bessel_ROMA;
    double Long_Bessel_CASTANEA, Lat_Bessel_CASTANEA, Q_Bessel_CASTANEA;
    double Est_Roma40_FO, Nord_Roma40_FO, Conv_merid_Roma40_FO, Tau_Roma40_FO;
    double Est_Roma40_FE, Nord_Roma40_FE, Conv_merid_Roma40_FE, Tau_Roma40_FE;
    double Est_ED50_F32, Nord_ED50_F32, Conv_merid_ED50_F32, Tau_ED50_F32;
    double Est_ED50_F33, Nord_ED50_F33, Conv_merid_ED50_F33, Tau_ED50_F33;
    double Est_WGS84_F32, Nord_WGS84_F32, Conv_merid_WGS84_F32, Tau_WGS84_F32;
    double Est_WGS84_F33, Nord_WGS84_F33, Conv_merid_WGS84_F33, Tau_WGS84_F33;
    double X_Cat_SIENA, Y_Cat_SIENA;
    double X_Cat_ELBA, Y_Cat_ELBA;
    double X_Cat_GENOVA, Y_Cat_GENOVA;
    double X_Cat_GORGONA, Y_Cat_GORGONA;
    double X_Cat_MONTECRISTO, Y_Cat_MONTECRISTO;
    double X_Cat_CAPRAIA, Y_Cat_CAPRAIA;
    double X_Cat_OCRE, Y_Cat_OCRE;
    double X_Cat_ROMA, Y_Cat_ROMA;
    double X_Cat_V_PALOMBO, Y_Cat_V_PALOMBO;
    std::string MGRS_ED50;  // exactly 13 characters
};

}  // namespace griv

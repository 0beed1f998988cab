// Point P.1 of the letter-A example run (tests/fixtures/examples/letter-A):
// every number below is read off its expected GRIV.TXT, GRIV.CSV and GRIV.DXF,
// angles as the sexagesimal numbers of the CSV row. That run does not print
// the Gauss-Boaga east scale factor, the Capraia line or the MGRS line; those
// three values are fillers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "geodesy/angles.hpp"
#include "report/point_result.hpp"

namespace griv_test {

// The records (lines) of a text, without their line feeds.
inline std::vector<std::string> records(const std::string& s) {
    std::vector<std::string> r;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) r.push_back(line);
    return r;
}

inline std::string code64(const std::string& s) {
    return s + std::string(64 - s.size(), ' ');
}

inline griv::PointResult sample_point() {
    using griv::RADIAN;
    griv::PointResult p{};
    p.CODICE = code64("P.1");
    p.Long_Roma40 = RADIAN(2458.597), p.Lat_Roma40 = RADIAN(420825.601), p.Q_Roma40 = 1534.783;
    p.Long_ED50 = RADIAN(125209.538), p.Lat_ED50 = RADIAN(420831.574), p.Q_ED50 = 1534.740;
    p.Long_WGS84 = RADIAN(125206.316), p.Lat_WGS84 = RADIAN(420827.956), p.Q_WGS84 = 1585.772;
    p.Long_Bessel_GENOVA = RADIAN(35649.994), p.Lat_Bessel_GENOVA = RADIAN(420824.573);
    p.Q_Bessel_GENOVA = 1535.229;
    p.Long_Bessel_ROMA = RADIAN(2458.842), p.Lat_Bessel_ROMA = RADIAN(420824.762);
    p.Q_Bessel_ROMA = 1534.763;
    p.Long_Bessel_CASTANEA = RADIAN(-23907.511), p.Lat_Bessel_CASTANEA = RADIAN(420824.583);
    p.Q_Bessel_CASTANEA = 1534.988;
    p.Est_Roma40_FO = 1819722.803, p.Nord_Roma40_FO = 4672700.613;
    p.Conv_merid_Roma40_FO = RADIAN(23552.129), p.Tau_Roma40_FO = 1.00086;
    p.Est_Roma40_FE = 2343859.87, p.Nord_Roma40_FE = 4667651.37;
    p.Conv_merid_Roma40_FE = RADIAN(-12549.509), p.Tau_Roma40_FE = 0.99990;  // filler
    p.Est_ED50_F32 = 819772.78, p.Nord_ED50_F32 = 4672887.54;
    p.Conv_merid_ED50_F32 = RADIAN(23554.137), p.Tau_ED50_F32 = 1.00086;
    p.Est_ED50_F33 = 323922.80, p.Nord_ED50_F33 = 4667834.16;
    p.Conv_merid_ED50_F33 = RADIAN(-12547.967), p.Tau_ED50_F33 = 0.99998;
    p.Est_WGS84_F32 = 819689.23, p.Nord_WGS84_F32 = 4672689.37;
    p.Conv_merid_WGS84_F32 = RADIAN(23551.789), p.Tau_WGS84_F32 = 1.00086;
    p.Est_WGS84_F33 = 323854.10, p.Nord_WGS84_F33 = 4667641.45;
    p.Conv_merid_WGS84_F33 = RADIAN(-12550.031), p.Tau_WGS84_F33 = 0.99998;
    p.X_Cat_SIENA = -129634.77, p.Y_Cat_SIENA = 126988.35;
    p.X_Cat_ELBA = -67870.60, p.Y_Cat_ELBA = 210547.70;
    p.X_Cat_GENOVA = -250285.66, p.Y_Cat_GENOVA = 324683.85;
    p.X_Cat_GORGONA = -138659.35, p.Y_Cat_GORGONA = 245830.88;
    p.X_Cat_MONTECRISTO = -18703.52, p.Y_Cat_MONTECRISTO = 211503.02;
    p.X_Cat_CAPRAIA = -1234.5, p.Y_Cat_CAPRAIA = 98765.43;  // filler
    p.X_Cat_OCRE = -12653.67, p.Y_Cat_OCRE = -47509.23;
    p.X_Cat_ROMA = 24152.74, p.Y_Cat_ROMA = 34414.39;
    p.X_Cat_V_PALOMBO = 55371.83, p.Y_Cat_V_PALOMBO = -115004.70;
    p.MGRS_ED50 = "32TQN19727289";  // filler
    return p;
}

}  // namespace griv_test

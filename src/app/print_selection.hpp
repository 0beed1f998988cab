// Which systems the results report shows: one switch per report line, all on
// at start-up, changed only by the options dialogue.
#pragma once

namespace griv {

struct PrintSelection {
    bool PRINT_Roma40 = true, PRINT_Roma40_FO = true, PRINT_Roma40_FE = true;
    bool PRINT_ED50 = true, PRINT_ED50_F32 = true, PRINT_ED50_F33 = true, PRINT_MGRS = true;
    bool PRINT_WGS84 = true, PRINT_WGS84_F32 = true, PRINT_WGS84_F33 = true;
    bool PRINT_Bessel_GENOVA = true, PRINT_Cat_SIENA = true, PRINT_Cat_ELBA = true;
    bool PRINT_Cat_MONTECRISTO = true, PRINT_Cat_GORGONA = true, PRINT_Cat_GENOVA = true;
    bool PRINT_Cat_CAPRAIA = true;
    bool PRINT_Bessel_ROMA = true, PRINT_Cat_OCRE = true, PRINT_Cat_ROMA = true;
    bool PRINT_Bessel_CASTANEA = true, PRINT_Cat_V_PALOMBO = true;
};

}  // namespace griv

// The ten seven-parameter datum shifts through the Roma 1940 hub: a linearised
// frame rotation, a scale applied as a multiplier, then the translation. Each
// reverse set is fitted on its own, not the inverse of its forward set, so a
// round trip leaves a residual: over Italy (36-47 deg N, +-6 deg from Monte
// Mario, Hayford) 7.1-8.2 mm via ED50, 17-26 mm via WGS84, 0.01-0.05 mm via
// Bessel Genova, 0.33-0.65 mm via Bessel Roma, 0.25-0.27 mm via Castanea.
#include "geodesy/Conversioni.hpp"

namespace griv {

namespace {

// Indexed by Shift; the decimals are the defining constants.
const ShiftParams SHIFTS[] = {
    // RM4_ED5_GW
    {96.2308575761, 1.65675019208, 92.6012147299, 0.999978942436, 3.31461173855e-06,
     2.825204498e-05, 3.32837168886e-06},
    // ED5_GW_RM4
    {-96.2376376243, -1.65543633414, -92.6025459886, 1.00002105768, -3.31503268327e-06,
     -2.82532212628e-05, -3.32866124989e-06},
    // RM4_BES_GE
    {-775.065637167, 20.9183923298, -514.726118156, 1.00000008174, 1.23494785736e-05,
     -1.94169550695e-06, 1.54027753094e-05},
    // BES_GE_RM4
    {775.066171309, -20.913239241, 514.729478532, 0.999999917873, -1.23494574966e-05,
     1.94163977253e-06, -1.54027955632e-05},
    // RM4_BES_RS
    {-746.038990215, -6.87410798081, -462.163823157, 0.999991124617, 1.14481771699e-05,
     -4.14403600592e-06, 8.76751554289e-06},
    // BES_RS_RM4
    {746.044677559, 6.87462729855, 462.171802283, 1.00000887525, -1.14483360439e-05,
     4.14412011712e-06, -8.76771846608e-06},
    // RM4_BES_CA
    {-779.809465808, -23.8572466007, -481.247385249, 0.999997122439, 3.94107066814e-06,
     -6.39730297274e-06, -5.65708549796e-07},
    // BES_CA_RM4
    {779.808651604, 23.8547217054, 481.253928908, 1.00000287751, -3.94108299038e-06,
     6.39732398677e-06, 5.65688116725e-07},
    // RM4_W84_GW
    {150.013008927, -249.330532099, -204.627324956, 0.999979131312, 2.13992439985e-05,
     6.51918197493e-05, -3.34896888814e-05},
    // W84_GW_RM4
    {-150.023694991, 249.332362657, 204.627028213, 1.00002086881, -2.14006363654e-05,
     -6.51951334916e-05, 3.34903996353e-05},
};

static_assert(sizeof SHIFTS / sizeof SHIFTS[0] == W84_GW_RM4 + 1);

}  // namespace

const ShiftParams& SHIFT_PARAMS(Shift s) { return SHIFTS[s]; }

Cartesian CONVERTI(Shift s, const Cartesian& from) { return CONVERTI(SHIFTS[s], from); }

Cartesian CONVERTI(const ShiftParams& p, const Cartesian& from) {
    const double X1 = from.X, Y1 = from.Y, Z1 = from.Z;
    Cartesian to;
    double& X2 = to.X;
    double& Y2 = to.Y;
    double& Z2 = to.Z;
    // The unit diagonal is kept as a product so the sums are formed exactly
    // as the matrix reads (1 * x is exact anyway).
    X2 = ((1.0 * X1 + p.rz * Y1) + (-p.ry) * Z1) * p.K + p.TX;
    Y2 = ((-p.rz) * X1 + 1.0 * Y1 + p.rx * Z1) * p.K + p.TY;
    Z2 = (p.ry * X1 + (-p.rx) * Y1 + 1.0 * Z1) * p.K + p.TZ;
    return to;
}

}  // namespace griv

// Cost of each geodetic routine and of the full fan-out of one point (six
// datums through the Roma 1940 hub, six Gauss grids, nine cadastral systems).
#include <benchmark/benchmark.h>

#include "geodesy/Conversioni.hpp"
#include "geodesy/angles.hpp"
#include "geodesy/cassini.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/gauss.hpp"

namespace {

using namespace griv;

// A point near Siena, on WGS84 (Greenwich longitudes), and its images.
const double LAM = RADIAN(111900.0), PHI = RADIAN(431900.0), H = 350.0;

void BM_RADIAN(benchmark::State& st) {
    double v = 431903.126;
    for (auto _ : st) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(RADIAN(v));
    }
}
BENCHMARK(BM_RADIAN);

void BM_SESSANG(benchmark::State& st) {
    double x = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(SESSANG(x));
    }
}
BENCHMARK(BM_SESSANG);

void BM_DSANG(benchmark::State& st) {
    double x = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(DSANG(x));
    }
}
BENCHMARK(BM_DSANG);

void BM_R2G(benchmark::State& st) {
    double x = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        std::string t = R2G(x);
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_R2G);

void BM_IG(benchmark::State& st) {
    double x = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(IG(x));
    }
}
BENCHMARK(BM_IG);

void BM_N0(benchmark::State& st) {
    double phi = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(N0(HAYFORD.a, HAYFORD.b, phi));
    }
}
BENCHMARK(BM_N0);

void BM_RO0(benchmark::State& st) {
    double phi = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(RO0(HAYFORD.a, HAYFORD.b, phi));
    }
}
BENCHMARK(BM_RO0);

void BM_GEOG2XYZGC(benchmark::State& st) {
    double lam = LAM, phi = PHI, h = H, X, Y, Z;
    for (auto _ : st) {
        benchmark::DoNotOptimize(lam);
        GEOG2XYZGC(lam, phi, h, HAYFORD.a, HAYFORD.b, X, Y, Z);
        benchmark::DoNotOptimize(X);
        benchmark::DoNotOptimize(Y);
        benchmark::DoNotOptimize(Z);
    }
}
BENCHMARK(BM_GEOG2XYZGC);

void BM_XYZGC2GEOG(benchmark::State& st) {
    double X, Y, Z, lam, phi, h;
    GEOG2XYZGC(LAM, PHI, H, HAYFORD.a, HAYFORD.b, X, Y, Z);
    for (auto _ : st) {
        benchmark::DoNotOptimize(X);
        XYZGC2GEOG(lam, phi, h, HAYFORD.a, HAYFORD.b, X, Y, Z);
        benchmark::DoNotOptimize(lam);
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_XYZGC2GEOG);

void BM_CONVERTI(benchmark::State& st) {
    double X, Y, Z, X2, Y2, Z2;
    GEOG2XYZGC(LAM, PHI, H, HAYFORD.a, HAYFORD.b, X, Y, Z);
    for (auto _ : st) {
        benchmark::DoNotOptimize(X);
        CONVERTI(RM4_W84_GW, X, Y, Z, X2, Y2, Z2);
        benchmark::DoNotOptimize(X2);
        benchmark::DoNotOptimize(Y2);
        benchmark::DoNotOptimize(Z2);
    }
}
BENCHMARK(BM_CONVERTI);

void BM_BPHI(benchmark::State& st) {
    double phi = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(BPHI(HAYFORD.a, HAYFORD.b, phi));
    }
}
BENCHMARK(BM_BPHI);

void BM_PHIB(benchmark::State& st) {
    double S = 4.8e6;
    for (auto _ : st) {
        benchmark::DoNotOptimize(S);
        benchmark::DoNotOptimize(PHIB(HAYFORD.a, HAYFORD.b, S));
    }
}
BENCHMARK(BM_PHIB);

void BM_GGAUSS(benchmark::State& st) {
    double dl = LAM - RADIAN(90000.0), phi = PHI, E, N, gamma, k;
    for (auto _ : st) {
        benchmark::DoNotOptimize(dl);
        GGAUSS(HAYFORD.a, HAYFORD.b, dl, phi, E, N, gamma, k);
        benchmark::DoNotOptimize(E);
        benchmark::DoNotOptimize(N);
        benchmark::DoNotOptimize(gamma);
        benchmark::DoNotOptimize(k);
    }
}
BENCHMARK(BM_GGAUSS);

void BM_GAUSSG(benchmark::State& st) {
    double E, N, gamma, k, dl, phi;
    GGAUSS(HAYFORD.a, HAYFORD.b, LAM - RADIAN(90000.0), PHI, E, N, gamma, k);
    for (auto _ : st) {
        benchmark::DoNotOptimize(E);
        GAUSSG(HAYFORD.a, HAYFORD.b, E, N, dl, phi);
        benchmark::DoNotOptimize(dl);
        benchmark::DoNotOptimize(phi);
    }
}
BENCHMARK(BM_GAUSSG);

const double SIENA_LAM0 = RADIAN(22439.027), SIENA_PHI0 = RADIAN(431903.126);

void BM_GEORET(benchmark::State& st) {
    double lam = SIENA_LAM0 + 0.01, phi = SIENA_PHI0 + 0.005, X, Y;
    for (auto _ : st) {
        benchmark::DoNotOptimize(lam);
        GEORET(X, Y, SIENA_LAM0, SIENA_PHI0, BESSEL.a, BESSEL.b, lam, phi);
        benchmark::DoNotOptimize(X);
        benchmark::DoNotOptimize(Y);
    }
}
BENCHMARK(BM_GEORET);

void BM_RETGEO(benchmark::State& st) {
    double X = 25000.0, Y = -30000.0, lam, phi;
    for (auto _ : st) {
        benchmark::DoNotOptimize(X);
        RETGEO(X, Y, SIENA_LAM0, SIENA_PHI0, BESSEL.a, BESSEL.b, lam, phi);
        benchmark::DoNotOptimize(lam);
        benchmark::DoNotOptimize(phi);
    }
}
BENCHMARK(BM_RETGEO);

// ---- One full fan-out, with catalogue-like literals ----

struct DatumLit {
    Ellipsoid e;
    double mm_offset;  // sexagesimal
    Shift from_hub;
};
// ED50, WGS84, Bessel Genova, Bessel Roma, Bessel Castanea (Roma 1940 is the hub).
const DatumLit OUTER[5] = {
    {HAYFORD, 122710.933, RM4_ED5_GW}, {WGS84_ELL, 122707.658, RM4_W84_GW},
    {BESSEL, 33151.131, RM4_BES_GE},   {BESSEL, 0.0, RM4_BES_RS},
    {BESSEL, -30406.155, RM4_BES_CA},
};
struct GridLit {
    int datum;  // 0 = Roma 1940, else 1 + index into OUTER
    double cm;  // central meridian, sexagesimal, datum longitude
};
const GridLit GRIDS[6] = {{0, -32708.4}, {0, 23251.6}, {1, 90000.0},
                          {1, 150000.0}, {2, 90000.0}, {2, 150000.0}};
struct CadLit {
    int datum;
    double lon0, lat0;  // sexagesimal
};
const CadLit CADS[9] = {
    {3, 22439.027, 431903.126}, {3, 12358.74, 424646.24},   {3, 104.18, 442738.02},
    {3, 5821.261, 432537.41},   {3, 12317.115, 422013.592}, {3, 5526.072, 430249.262},
    {4, 5928.008, 421520.094},  {4, 0.0, 415524.585},       {5, -11538.54, 413900.07},
};

struct Geog {
    double lam, phi, h;  // lam: datum longitude
};

struct Radians {
    double mm[5];
    double cm[6];
    double lon0[9], lat0[9];
    Radians() {
        for (int i = 0; i < 5; ++i) mm[i] = RADIAN(OUTER[i].mm_offset);
        for (int i = 0; i < 6; ++i) cm[i] = RADIAN(GRIDS[i].cm);
        for (int i = 0; i < 9; ++i) {
            lon0[i] = RADIAN(CADS[i].lon0);
            lat0[i] = RADIAN(CADS[i].lat0);
        }
    }
};

void BM_FanOutOnePoint(benchmark::State& st) {
    const Radians r;
    double in_lam = LAM, in_phi = PHI, in_h = H;  // typed on WGS84
    Geog g[6];
    double E[6], N[6], gamma[6], k[6], X[9], Y[9];
    for (auto _ : st) {
        benchmark::DoNotOptimize(in_lam);
        double X1, Y1, Z1, Xh, Yh, Zh;
        GEOG2XYZGC(in_lam - r.mm[1], in_phi, in_h, WGS84_ELL.a, WGS84_ELL.b, X1, Y1, Z1);
        CONVERTI(W84_GW_RM4, X1, Y1, Z1, Xh, Yh, Zh);
        XYZGC2GEOG(g[0].lam, g[0].phi, g[0].h, HAYFORD.a, HAYFORD.b, Xh, Yh, Zh);
        for (int i = 0; i < 5; ++i) {
            double X2, Y2, Z2;
            CONVERTI(OUTER[i].from_hub, Xh, Yh, Zh, X2, Y2, Z2);
            XYZGC2GEOG(g[i + 1].lam, g[i + 1].phi, g[i + 1].h, OUTER[i].e.a, OUTER[i].e.b, X2, Y2,
                       Z2);
            g[i + 1].lam = g[i + 1].lam + r.mm[i];
        }
        for (int i = 0; i < 6; ++i) {
            const Ellipsoid& e = GRIDS[i].datum == 0 ? HAYFORD : OUTER[GRIDS[i].datum - 1].e;
            const Geog& p = g[GRIDS[i].datum];
            GGAUSS(e.a, e.b, p.lam - r.cm[i], p.phi, E[i], N[i], gamma[i], k[i]);
        }
        for (int i = 0; i < 9; ++i) {
            const Geog& p = g[CADS[i].datum];
            GEORET(X[i], Y[i], r.lon0[i], r.lat0[i], BESSEL.a, BESSEL.b, p.lam, p.phi);
        }
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(E);
        benchmark::DoNotOptimize(N);
        benchmark::DoNotOptimize(gamma);
        benchmark::DoNotOptimize(k);
        benchmark::DoNotOptimize(X);
        benchmark::DoNotOptimize(Y);
    }
}
BENCHMARK(BM_FanOutOnePoint);

}  // namespace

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

// Marking v as possibly changed at the start of each turn stops the compiler from folding the call
// into a constant or moving it out of the loop; marking the result stops it from dropping the
// call. The benchmarks below repeat this pair.
void BM_RADIAN(benchmark::State& st) {
    // Sexagesimal degrees, minutes and seconds packed into one number: 431903.126 is
    // 43°19'03.126", or 43.317535 degrees.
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

void BM_PUT_R2G(benchmark::State& st) {
    double x = PHI;
    // PUT_R2G gets a bare pointer and no length, so the buffer has to be declared with R2G_WIDTH.
    char t[R2G_WIDTH];
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        PUT_R2G(t, x);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_PUT_R2G);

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

// Marking lam alone is enough to force a fresh conversion, since the Cartesian result depends on
// it.
void BM_GEOG2XYZGC(benchmark::State& st) {
    double lam = LAM, phi = PHI, h = H;
    for (auto _ : st) {
        benchmark::DoNotOptimize(lam);
        Cartesian c = GEOG2XYZGC(HAYFORD.axes(), {lam, phi, h});
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_GEOG2XYZGC);

void BM_XYZGC2GEOG(benchmark::State& st) {
    // Built once before the loop, so that only the inverse is timed and it starts from coordinates
    // that belong to a real point on the same ellipsoid.
    Cartesian c = GEOG2XYZGC(HAYFORD.axes(), {LAM, PHI, H});
    for (auto _ : st) {
        benchmark::DoNotOptimize(c);
        Geographic g = XYZGC2GEOG(HAYFORD.axes(), c);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_XYZGC2GEOG);

void BM_CONVERTI(benchmark::State& st) {
    Cartesian c = GEOG2XYZGC(HAYFORD.axes(), {LAM, PHI, H});
    for (auto _ : st) {
        benchmark::DoNotOptimize(c);
        Cartesian to = CONVERTI(RM4_W84_GW, c);
        benchmark::DoNotOptimize(to);
    }
}
BENCHMARK(BM_CONVERTI);

void BM_BPHI(benchmark::State& st) {
    double phi = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(BPHI(HAYFORD.axes(), phi));
    }
}
BENCHMARK(BM_BPHI);

void BM_PHIB(benchmark::State& st) {
    double S = 4.8e6;
    for (auto _ : st) {
        benchmark::DoNotOptimize(S);
        benchmark::DoNotOptimize(PHIB(HAYFORD.axes(), S));
    }
}
BENCHMARK(BM_PHIB);

void BM_GGAUSS(benchmark::State& st) {
    // GGAUSS takes the longitude as a difference from the central meridian, in radians: 11°19'00"
    // less 9°00'00" leaves 2°19'00", about 0.0404.
    double dl = LAM - RADIAN(90000.0), phi = PHI;
    for (auto _ : st) {
        benchmark::DoNotOptimize(dl);
        GridPoint g = GGAUSS(HAYFORD.axes(), {dl, phi});
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_GGAUSS);

void BM_GAUSSG(benchmark::State& st) {
    GridPoint g = GGAUSS(HAYFORD.axes(), {LAM - RADIAN(90000.0), PHI});
    for (auto _ : st) {
        benchmark::DoNotOptimize(g);
        LonLat p = GAUSSG(HAYFORD.axes(), g.E, g.N);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GAUSSG);

// Origin of the first row of CADS. The longitude counts from the Bessel Genova meridian, not from
// Greenwich: 22439.027 is 2°24'39.027".
const double SIENA_LAM0 = RADIAN(22439.027), SIENA_PHI0 = RADIAN(431903.126);

void BM_GEORET(benchmark::State& st) {
    // The offsets are radians: 0.01 in longitude and 0.005 in latitude put the point roughly 46 km
    // east and 32 km north of the origin.
    double lam = SIENA_LAM0 + 0.01, phi = SIENA_PHI0 + 0.005;
    for (auto _ : st) {
        benchmark::DoNotOptimize(lam);
        CassiniPoint c = GEORET(BESSEL.axes(), {SIENA_LAM0, SIENA_PHI0}, {lam, phi});
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_GEORET);

void BM_RETGEO(benchmark::State& st) {
    double X = 25000.0, Y = -30000.0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(X);
        LonLat p = RETGEO(BESSEL.axes(), {SIENA_LAM0, SIENA_PHI0}, {X, Y});
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RETGEO);

// ---- One full fan-out, with catalogue-like literals ----

struct DatumLit {
    Ellipsoid e;
    // Added to the longitude that comes back from the shifted Cartesian coordinates, to count it
    // from the datum's own meridian. Bessel Roma needs none; WGS84 needs 12°27'07.658" to reach
    // Greenwich.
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
    // The same number indexes g in the fan-out, where slot 0 is the hub and slot i + 1 holds
    // OUTER[i].
    int datum;  // 0 = Roma 1940, else 1 + index into OUTER
    double cm;  // central meridian, sexagesimal, datum longitude
};
// The Roma 1940 rows carry meridians counted from that datum's own zero, because g[0] gets no
// offset: -3°27'08.4" and 2°32'51.6" are 6° apart, just as 9° and 15° are in the other rows.
const GridLit GRIDS[6] = {{0, -32708.4}, {0, 23251.6}, {1, 90000.0},
                          {1, 150000.0}, {2, 90000.0}, {2, 150000.0}};
struct CadLit {
    int datum;
    double lon0, lat0;  // sexagesimal
};
// Datums 3, 4 and 5 are the three Bessel rows of OUTER, which is why the fan-out can pass BESSEL
// to GEORET without looking the ellipsoid up. A row on another datum would break that.
const CadLit CADS[9] = {
    {3, 22439.027, 431903.126}, {3, 12358.74, 424646.24},   {3, 104.18, 442738.02},
    {3, 5821.261, 432537.41},   {3, 12317.115, 422013.592}, {3, 5526.072, 430249.262},
    {4, 5928.008, 421520.094},  {4, 0.0, 415524.585},       {5, -11538.54, 413900.07},
};

using Geog = Geographic;  // lam: datum longitude

// Turns the sexagesimal literals into radians once, before the timed loop. The array sizes and
// loop bounds repeat the lengths of OUTER, GRIDS and CADS, so a new row in a table needs a change
// here and in BM_FanOutOnePoint too.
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
        // The shifts work on longitudes without the datum's offset, so the WGS84 one is taken off
        // first: 11°19'00" less 12°27'07.658" gives -1°08'07.658". Index 1 relies on WGS84 staying
        // second in OUTER.
        const Cartesian hub =
            CONVERTI(W84_GW_RM4, GEOG2XYZGC(WGS84_ELL.axes(), {in_lam - r.mm[1], in_phi, in_h}));
        g[0] = XYZGC2GEOG(HAYFORD.axes(), hub);
        // Each outer datum is reached straight from the hub, never through another one, so the
        // order of the rows does not affect the results.
        for (int i = 0; i < 5; ++i) {
            g[i + 1] = XYZGC2GEOG(OUTER[i].e.axes(), CONVERTI(OUTER[i].from_hub, hub));
            g[i + 1].lam = g[i + 1].lam + r.mm[i];
        }
        for (int i = 0; i < 6; ++i) {
            // The ellipsoid needs the index less one while g takes it unchanged: datum 2 means
            // OUTER[1], WGS84, and g[2].
            const Ellipsoid& e = GRIDS[i].datum == 0 ? HAYFORD : OUTER[GRIDS[i].datum - 1].e;
            const Geog& p = g[GRIDS[i].datum];
            const GridPoint q = GGAUSS(e.axes(), {p.lam - r.cm[i], p.phi});
            E[i] = q.E;
            N[i] = q.N;
            gamma[i] = q.gamma;
            k[i] = q.k;
        }
        for (int i = 0; i < 9; ++i) {
            const Geog& p = g[CADS[i].datum];
            // Origin and point both go in as longitudes of the same datum; unlike the GGAUSS call,
            // nothing is subtracted beforehand.
            const CassiniPoint q = GEORET(BESSEL.axes(), {r.lon0[i], r.lat0[i]}, {p.lam, p.phi});
            X[i] = q.X;
            Y[i] = q.Y;
        }
        // Every output array is marked, so that no projection or single component can be discarded
        // as unused.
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

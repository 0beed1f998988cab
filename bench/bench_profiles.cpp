// The exact profile's routines next to the classic ones they stand beside,
// and one point through the library to every system and to one grid in each
// profile. Figures only; nothing is asserted.
#include <benchmark/benchmark.h>

#include <vector>

#include "geodesy/angles.hpp"
#include "geodesy/cassini_soldner.hpp"
#include "geodesy/ellipsoid.hpp"
#include "geodesy/geocentric.hpp"
#include "geodesy/transverse_mercator.hpp"
#include "griv/griv.hpp"

namespace {

using namespace griv;

const double LAM = RADIAN(111900.0), PHI = RADIAN(431900.0), H = 350.0;

// The projection object is built outside the loop, so its setup is not in the figure, whereas
// BM_GGAUSS hands over the axes at each call. The constructor takes the flattening, hence the
// reciprocal of rf.
void BM_TransverseMercatorForward(benchmark::State& st) {
    const TransverseMercator tm(HAYFORD.a, 1.0 / HAYFORD.rf, 0.9996);
    double dl = LAM - RADIAN(90000.0), x, y, gamma, k;
    for (auto _ : st) {
        benchmark::DoNotOptimize(dl);
        tm.forward(dl, PHI, x, y, gamma, k);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(gamma);
        benchmark::DoNotOptimize(k);
    }
}
BENCHMARK(BM_TransverseMercatorForward);

void BM_TransverseMercatorReverse(benchmark::State& st) {
    const TransverseMercator tm(HAYFORD.a, 1.0 / HAYFORD.rf, 0.9996);
    double x, y, gamma, k, dl, phi;
    // Supplies a consistent grid point for the inverse. gamma and k are only outputs, and reverse
    // overwrites them at each turn.
    tm.forward(LAM - RADIAN(90000.0), PHI, x, y, gamma, k);
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        tm.reverse(x, y, dl, phi, gamma, k);
        benchmark::DoNotOptimize(dl);
        benchmark::DoNotOptimize(phi);
    }
}
BENCHMARK(BM_TransverseMercatorReverse);

void BM_CassiniSoldnerForward(benchmark::State& st) {
    // The origin is fixed at construction, so forward takes the full longitude and latitude.
    // Origin and point are those of BM_GEORET, which makes the two figures comparable.
    const CassiniSoldner cs(BESSEL.a, 1.0 / BESSEL.rf, RADIAN(22439.027), RADIAN(431903.126));
    double lam = RADIAN(22439.027) + 0.01, phi = RADIAN(431903.126) + 0.005, x, y;
    for (auto _ : st) {
        benchmark::DoNotOptimize(lam);
        cs.forward(lam, phi, x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_CassiniSoldnerForward);

void BM_CassiniSoldnerReverse(benchmark::State& st) {
    const CassiniSoldner cs(BESSEL.a, 1.0 / BESSEL.rf, RADIAN(22439.027), RADIAN(431903.126));
    // The same two numbers as in BM_RETGEO, in the opposite order: there X is 25000 and Y is
    // -30000.
    double x = -30000.0, y = 25000.0, lam, phi;
    for (auto _ : st) {
        benchmark::DoNotOptimize(x);
        cs.reverse(x, y, lam, phi);
        benchmark::DoNotOptimize(lam);
        benchmark::DoNotOptimize(phi);
    }
}
BENCHMARK(BM_CassiniSoldnerReverse);

void BM_GeocentricBothWays(benchmark::State& st) {
    const Geocentric g(WGS84_ELL.a, 1.0 / WGS84_ELL.rf);
    double lam = LAM, X, Y, Z, phi, h;
    for (auto _ : st) {
        benchmark::DoNotOptimize(lam);
        g.forward(lam, PHI, H, X, Y, Z);
        // reverse writes into lam, so each turn starts from the longitude the previous round trip
        // returned; latitude and height restart from PHI and H.
        g.reverse(X, Y, Z, lam, phi, h);
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_GeocentricBothWays);

// One WGS84 point to every system (MGRS included), and to gb-west alone.
void BM_LibraryEverySystem(benchmark::State& st) {
    // The benchmark argument picks the profile: 0 is exact, anything else classic. The label set
    // at the end repeats this test and has to stay in step with it.
    const Profile profile = st.range(0) == 0 ? Profile::Exact : Profile::Classic;
    // The lookup by name is done once, outside the timing, and is dereferenced unchecked, so the
    // name must exist in the catalogue.
    const SystemId wgs = *find_system("wgs84");
    // One slot for each system, allocated before the loop and reused by all turns.
    std::vector<Result> out(systems().size());
    // Decimal degrees with latitude first, unlike the radians of LAM and PHI above.
    Coordinates c{43.3, 11.3, H};
    for (auto _ : st) {
        benchmark::DoNotOptimize(c);
        convert_all(wgs, c, out, 5, profile);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetLabel(st.range(0) == 0 ? "exact" : "classic");
}
BENCHMARK(BM_LibraryEverySystem)->Arg(0)->Arg(1);

// Same input point and profiles as BM_LibraryEverySystem but a single target, so the two figures
// show what one conversion costs beside the whole set.
void BM_LibraryOneGrid(benchmark::State& st) {
    const Profile profile = st.range(0) == 0 ? Profile::Exact : Profile::Classic;
    const SystemId wgs = *find_system("wgs84"), gb = *find_system("gb-west");
    Coordinates c{43.3, 11.3, H};
    for (auto _ : st) {
        benchmark::DoNotOptimize(c);
        Result r = convert_full(wgs, c, gb, 5, profile);
        benchmark::DoNotOptimize(r);
    }
    st.SetLabel(st.range(0) == 0 ? "exact" : "classic");
}
BENCHMARK(BM_LibraryOneGrid)->Arg(0)->Arg(1);

}  // namespace

// The round-trip figures README.md states for points with and without a
// height: a point without one is converted at height 0 on its source datum
// (PROJ's convention: the same ellipsoidal height on both sides of the
// shift), so a 2D round trip through a seven-parameter shift whose result
// moves with the height closes only to millimetres; one with its height
// carried, or one within a datum, to a micrometre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "griv/griv.hpp"

namespace {

using griv::Coordinates;
using griv::SystemId;

SystemId sys(const char* name) { return *griv::find_system(name); }
constexpr double NO_HEIGHT = std::numeric_limits<double>::quiet_NaN();

// The largest horizontal miss (m) of A -> B -> A over a 40 km square about a
// point of A, every 4 km; `h` the height given (NaN: none), carried back
// from B when there is one.
double worst_trip(const char* a, const char* b, Coordinates centre, double h) {
    const SystemId from = sys(a), to = sys(b);
    double worst = 0;
    for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j) {
            const Coordinates p{centre.c1 + 4000.0 * i, centre.c2 + 4000.0 * j, h};
            const Coordinates q = griv::convert(from, p, to);
            const Coordinates back = griv::convert(to, {q.c1, q.c2, std::isnan(h) ? NO_HEIGHT : q.h}, from);
            worst = std::max(worst, std::hypot(back.c1 - p.c1, back.c2 - p.c2));
        }
    return worst;
}

TEST(RoundTrips, WithoutHeightsThroughAShiftCloseToMillimetres) {
    // Siena's cadastral origin; Gauss-Boaga west about Florence.
    const Coordinates siena{0, 0, 0};
    const Coordinates gb = griv::convert(sys("rdn2008"), {43.77, 11.25, 0}, sys("gb-west"));
    struct Case {
        const char *a, *b;
        Coordinates centre;
        double with_h, without_h_min, without_h_max;  // the README's figures (m)
    } cases[] = {
        // Bessel and Roma 1940 to RDN2008: 6.7 cm per 1000 m of height, and
        // the datums' ellipsoids some 50 m apart here.
        {"cat-siena", "rdn2008-utm32", siena, 1e-6, 2.5e-3, 3.5e-3},
        {"gb-west", "rdn2008-utm32", gb, 1e-6, 2.5e-3, 3.5e-3},
        {"gb-west", "utm32-wgs84", gb, 1e-6, 2.5e-3, 3.5e-3},
        // Roma 1940 to ED50: a shift hardly moved by the height.
        {"gb-west", "utm32-ed50", gb, 1e-6, 0.0, 1e-6},
        // One datum: projections only, the height plays no part.
        {"gb-west", "roma40", gb, 1e-6, 0.0, 1e-6},
        {"rdn2008-utm32", "rdn2008-utm33",
         griv::convert(sys("rdn2008"), {43.77, 11.25, 0}, sys("rdn2008-utm32")), 1e-6, 0.0, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " -> " + c.b + " -> " + c.a);
        for (double h : {0.0, 400.0, 2000.0}) EXPECT_LT(worst_trip(c.a, c.b, c.centre, h), c.with_h);
        const double without = worst_trip(c.a, c.b, c.centre, NO_HEIGHT);
        EXPECT_GE(without, c.without_h_min);
        EXPECT_LT(without, c.without_h_max);
    }
}

// The reason: the horizontal result of a shift moves with the height, 6.7 cm
// per 1000 m between Roma 1940 and WGS84, and a 2D point is taken at height 0
// on whichever side it starts.
TEST(RoundTrips, TheShiftMovesPointsWithTheirHeight) {
    const SystemId gb = sys("gb-west"), wgs = sys("utm32-wgs84");
    const Coordinates p = griv::convert(sys("rdn2008"), {43.77, 11.25, 0}, gb);
    const Coordinates low = griv::convert(gb, {p.c1, p.c2, 0}, wgs);
    const Coordinates high = griv::convert(gb, {p.c1, p.c2, 1000}, wgs);
    const double moved = std::hypot(high.c1 - low.c1, high.c2 - low.c2);
    EXPECT_GT(moved, 0.060);
    EXPECT_LT(moved, 0.075);
    const Coordinates flat = griv::convert(gb, {p.c1, p.c2, NO_HEIGHT}, wgs);
    EXPECT_EQ(flat.c1, low.c1);
    EXPECT_EQ(flat.c2, low.c2);
    EXPECT_TRUE(std::isnan(flat.h));
}

}  // namespace

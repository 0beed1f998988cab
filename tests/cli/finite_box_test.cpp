// The box of points whose conversion griv convert may leave to its writing
// thread unchecked: every point of it has finite results in every system.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/finite_box.hpp"
#include "griv/griv.hpp"

namespace griv::cli {
namespace {

// Every result finite in both profiles (the library throws otherwise).
bool finite_everywhere(SystemId from, const Coordinates& c, std::vector<Result>& out) {
    try {
        convert_all(from, c, out, MGRS_DIGITS_MAX, Profile::Exact);
        convert_all(from, c, out, MGRS_DIGITS_MAX, Profile::Classic);
        return true;
    } catch (const Error&) {
        return false;
    }
}

TEST(FiniteBox, EveryPointOfTheBoxConvertsToFiniteNumbers) {
    std::vector<Result> out(systems().size());
    for (std::size_t s = 0; s < systems().size(); ++s) {
        const SystemId from{static_cast<std::uint8_t>(s)};
        if (info(from).kind == Kind::Mgrs) continue;
        const FiniteBox box(from);
        const bool geographic = info(from).kind == Kind::Geographic;
        const double half1 = geographic ? FiniteBox::LATITUDE : FiniteBox::METRES;
        const double half2 = geographic ? FiniteBox::LONGITUDE : FiniteBox::METRES;
        const Coordinates o = box.centre();
        int checked = 0;
        auto check = [&](double u, double v, double h) {  // u, v in [-1, 1]
            // Just within the edges, whatever the rounding of centre + half.
            const double in = 1 - 1e-12;
            const Coordinates c{o.c1 + u * in * half1, o.c2 + v * in * half2, h};
            ASSERT_TRUE(box.holds(c)) << info(from).key;
            EXPECT_TRUE(finite_everywhere(from, c, out))
                << info(from).key << " " << c.c1 << " " << c.c2 << " " << c.h;
            ++checked;
        };
        for (double h : {-FiniteBox::HEIGHT, 0.0, FiniteBox::HEIGHT}) {
            // The edges finely, the inside coarsely.
            constexpr int EDGE = 200, INSIDE = 24;
            for (int i = 0; i <= EDGE; ++i) {
                const double t = -1 + 2.0 * i / EDGE;
                check(t, -1, h);
                check(t, 1, h);
                check(-1, t, h);
                check(1, t, h);
            }
            for (int i = 1; i < INSIDE; ++i)
                for (int j = 1; j < INSIDE; ++j)
                    check(-1 + 2.0 * i / INSIDE, -1 + 2.0 * j / INSIDE, h);
        }
        EXPECT_GT(checked, 3000) << info(from).key;
    }
}

TEST(FiniteBox, LeavesOutTheFarAndTheHigh) {
    const struct {
        const char* from;
        Coordinates in;
    } outside[] = {
        {"wgs84", {0.0, -81.0, 0.0}},   // 90 degrees from a central meridian
        {"wgs84", {89.9, 12.0, 0.0}},   // near the pole
        {"wgs84", {43.0, 11.0, 1e308}},  // a height that overflows
        {"wgs84", {43.0, 11.0, -1.5e6}},
        {"gb-west", {1e200, 5e6, 0.0}},
        {"gb-west", {1.7e6, 4.7e6, 2e6}},
        {"cat-siena", {-146000.0, 3e6, 0.0}},
    };
    for (const auto& c : outside)
        EXPECT_FALSE(FiniteBox(*find_system(c.from)).holds(c.in)) << c.from << " " << c.in.c1;
    // Central Italy in each kind of system is inside.
    EXPECT_TRUE(FiniteBox(*find_system("wgs84")).holds({43.3, 11.3, 300}));
    EXPECT_TRUE(FiniteBox(*find_system("roma40-mm")).holds({43.3, -1.1, 300}));
    EXPECT_TRUE(FiniteBox(*find_system("gb-west")).holds({1681932.7, 4818816.8, 300}));
    EXPECT_TRUE(FiniteBox(*find_system("cat-siena")).holds({-146000.0, 55000.0, 300}));
}

}  // namespace
}  // namespace griv::cli

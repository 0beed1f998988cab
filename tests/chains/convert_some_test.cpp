// convert_some fills the systems asked for exactly as convert_all and
// convert_full fill them, bit for bit, whatever the subset, and leaves the
// others alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "griv/griv.hpp"

namespace {

// Compares the bytes, not the values: two NaNs with the same bits count as equal, while 0.0 and
// -0.0 do not. With == a missing height, which is NaN, would fail against itself.
bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The first result is the one under test, the second the reference that `what` names. The checks
// are EXPECT, so one call reports every field that differs.
void expect_same(const griv::Result& a, const griv::Result& b, const char* what, int system,
                 int point) {
    EXPECT_TRUE(same_bits(a.coord.c1, b.coord.c1))
        << what << " c1, system " << system << " point " << point;
    EXPECT_TRUE(same_bits(a.coord.c2, b.coord.c2))
        << what << " c2, system " << system << " point " << point;
    EXPECT_TRUE(same_bits(a.coord.h, b.coord.h))
        << what << " h, system " << system << " point " << point;
    EXPECT_TRUE(same_bits(a.convergence, b.convergence))
        << what << " convergence, system " << system << " point " << point;
    EXPECT_TRUE(same_bits(a.scale, b.scale))
        << what << " scale, system " << system << " point " << point;
    EXPECT_EQ(a.mgrs, b.mgrs) << what << " reference, system " << system << " point " << point;
}

// Each round takes a random point, re-expresses it in a random source system, converts it to a
// random subset and checks every slot of the output, asked for or not.
TEST(ConvertSome, EqualsConvertAllAndConvertFullOnRandomSubsets) {
    const auto systems = griv::systems();
    const int count = static_cast<int>(systems.size());
    const griv::SystemId wgs = *griv::find_system("wgs84");
    // A fixed seed repeats the same points and subsets on each run, so the system and point
    // numbers in a failure message are enough to find the case again.
    std::mt19937_64 gen(31);
    std::uniform_real_distribution<double> lat(36.5, 47.0), lon(6.5, 18.5), h(-50.0, 3000.0);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int n = 0; n < 300; ++n) {
        const griv::Coordinates wgs_point{lat(gen), lon(gen), h(gen)};
        const std::vector<griv::Result> all = griv::convert_all(wgs, wgs_point);
        // The same point given in a system picked at random (MGRS aside).
        griv::SystemId from{static_cast<std::uint8_t>(gen() % static_cast<std::uint64_t>(count))};
        // An MGRS entry cannot serve as a numeric source, so the round falls back to WGS84.
        if (griv::info(from).kind == griv::Kind::Mgrs) from = wgs;
        const griv::Coordinates in = all[from.index].coord;
        // The 4 is the number of digits of the MGRS references; all three conversions must be
        // given the same, or the references would differ in length.
        const std::vector<griv::Result> expected = griv::convert_all(from, in, 4);

        std::vector<griv::SystemId> wanted;
        // The shift thins the subsets as n grows: at n = 0 all 32 bits may be set, at n = 23 only
        // the low 9 remain, so only systems 0 to 8 can be picked. An empty subset is possible too.
        const std::uint32_t subset = bits(gen) >> (n % 24);
        // Bit i stands for system i, so the mask serves at most 32 systems; the same test below
        // decides which slots should have been filled.
        for (int i = 0; i < count; ++i)
            if (subset & (1u << i)) wanted.push_back(griv::SystemId{static_cast<std::uint8_t>(i)});
        // The output has a slot for every system and is indexed by system, not by position in
        // `wanted`.
        std::vector<griv::Result> got(systems.size());
        for (griv::Result& r : got) r.coord.c1 = 12345.0;  // a mark for the systems left alone
        griv::convert_some(from, in, wanted, got, 4);
        for (int i = 0; i < count; ++i) {
            if (subset & (1u << i)) {
                expect_same(got[i], expected[i], "convert_all", i, n);
                const griv::Result one =
                    griv::convert_full(from, in, griv::SystemId{static_cast<std::uint8_t>(i)}, 4);
                expect_same(got[i], one, "convert_full", i, n);
            } else {
                EXPECT_EQ(got[i].coord.c1, 12345.0) << "system " << i << " touched, point " << n;
            }
        }
    }
}

// A point prepared once and converted at several heights (a height read
// above a geoid tries two or three): every height, none included, gives the
// bits convert and convert_some give for the point at that height.
TEST(ConvertSome, APreparedPointAtEachHeightIsThePointGivenAtIt) {
    const auto systems = griv::systems();
    const int count = static_cast<int>(systems.size());
    const griv::SystemId wgs = *griv::find_system("wgs84");
    std::mt19937_64 gen(37);
    std::uniform_real_distribution<double> lat(37.0, 46.5), lon(7.0, 18.0), h(-50.0, 3000.0);
    for (int n = 0; n < 200; ++n) {
        const std::vector<griv::Result> all = griv::convert_all(wgs, {lat(gen), lon(gen), h(gen)});
        griv::SystemId from{static_cast<std::uint8_t>(gen() % static_cast<std::uint64_t>(count))};
        if (griv::info(from).kind == griv::Kind::Mgrs) from = wgs;
        const griv::Coordinates in = all[from.index].coord;
        const griv::PreparedPoint prepared(from, in);
        // MGRS is left out because `convert`, also compared below, returns coordinates and not a
        // reference.
        std::vector<griv::SystemId> wanted;
        for (int i = 0; i < count; ++i)
            if (griv::info(griv::SystemId{static_cast<std::uint8_t>(i)}).kind != griv::Kind::Mgrs)
                wanted.push_back(griv::SystemId{static_cast<std::uint8_t>(i)});
        // With a source height of 100 these are 100, 147.25, -12.5 and no height. One prepared
        // point serves all four, so anything carried over from one height to the next would show
        // as a difference.
        for (const double at : {in.h, in.h + 47.25, -12.5, std::nan("")}) {
            const griv::Coordinates p{in.c1, in.c2, at};
            std::vector<griv::Result> got(systems.size()), expected(systems.size());
            prepared.convert_some(at, wanted, got, 3);
            griv::convert_some(from, p, wanted, expected, 3);
            for (griv::SystemId to : wanted) {
                expect_same(got[to.index], expected[to.index], "convert_some", to.index, n);
                const griv::Coordinates a = prepared.convert(at, to), b = griv::convert(from, p, to);
                // The NaN round needs the bit comparison here as well, since its heights come out
                // as NaN.
                EXPECT_TRUE(same_bits(a.c1, b.c1) && same_bits(a.c2, b.c2) && same_bits(a.h, b.h))
                    << "convert, system " << int(to.index) << " point " << n;
            }
        }
    }
    // A latitude of 95 is refused on construction, before any height or target is given.
    EXPECT_THROW(griv::PreparedPoint(wgs, {95.0, 12.0, 0.0}), griv::Error);
}

TEST(ConvertSome, RejectsAWrongSizeAndAnUnknownSystem) {
    const griv::SystemId wgs = *griv::find_system("wgs84");
    // Three slots are too few even though a single system is wanted: the size must match the whole
    // list of systems.
    std::vector<griv::Result> few(3);
    const griv::SystemId one[] = {wgs};
    EXPECT_THROW(griv::convert_some(wgs, {42.0, 12.0, 0.0}, one, few), griv::Error);
    std::vector<griv::Result> out(griv::systems().size());
    // The output has the right size here, so only the index, 200, beyond the last system, can
    // cause the throw.
    const griv::SystemId bad[] = {griv::SystemId{static_cast<std::uint8_t>(200)}};
    EXPECT_THROW(griv::convert_some(wgs, {42.0, 12.0, 0.0}, bad, out), griv::Error);
}

}  // namespace

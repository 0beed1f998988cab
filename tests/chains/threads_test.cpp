// The engine has no global state to set up or share: two threads converting
// different points at once get the same bits as one thread converting them
// in turn (run under ThreadSanitizer by the test command).
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "chains/convert.hpp"
#include "griv/griv.hpp"

namespace griv {
namespace {

struct Batch {
    std::vector<griv::Result> library;  // every system of every point, in turn
    std::vector<PointResult> dialogue;
};

Batch work(int first, int count) {
    Batch b;
    const SystemId wgs = *find_system("wgs84");
    for (int i = first; i < first + count; ++i) {
        const Coordinates c{37.0 + 0.01 * i, 7.0 + 0.013 * i, 0.5 * i};
        const std::vector<Result> all = convert_all(wgs, c, 5);
        b.library.insert(b.library.end(), all.begin(), all.end());
        b.dialogue.push_back(CONVERT_POINT('M', "P", 1000.0 * i, -500.0 * i, i));
    }
    return b;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same(const Batch& a, const Batch& b) {
    ASSERT_EQ(a.library.size(), b.library.size());
    for (std::size_t i = 0; i < a.library.size(); ++i) {
        const Result &x = a.library[i], &y = b.library[i];
        EXPECT_TRUE(same_bits(x.coord.c1, y.coord.c1) && same_bits(x.coord.c2, y.coord.c2) &&
                    same_bits(x.coord.h, y.coord.h) && same_bits(x.convergence, y.convergence) &&
                    same_bits(x.scale, y.scale) && x.mgrs == y.mgrs)
            << "result " << i;
    }
    ASSERT_EQ(a.dialogue.size(), b.dialogue.size());
    for (std::size_t i = 0; i < a.dialogue.size(); ++i)
        EXPECT_EQ(
            std::memcmp(a.dialogue[i].at.data(), b.dialogue[i].at.data(), sizeof a.dialogue[i].at),
            0)
            << "point " << i;
}

TEST(Threads, TwoThreadsGiveTheBitsOfOne) {
    constexpr int N = 400;
    // Threads first, so that the catalogue is also built under contention.
    Batch two_a, two_b;
    std::thread t1([&] { two_a = work(0, N); });
    std::thread t2([&] { two_b = work(N, N); });
    t1.join();
    t2.join();
    const Batch one_a = work(0, N), one_b = work(N, N);
    expect_same(one_a, two_a);
    expect_same(one_b, two_b);
}

}  // namespace
}  // namespace griv

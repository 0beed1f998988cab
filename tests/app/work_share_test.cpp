// The share of the work between the reading thread and the writing worker,
// driven by the worker's reports alone.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "threads/work_share.hpp"

namespace griv {
namespace {

// Of the first 32 positions of a batch, which ones each side takes.
struct Split {
    int ahead = 0, by_worker = 0;
};
// Counts one full run of STEPS positions, so each count is the size of that side's share. A share
// of 0 leaves both at 0.
Split split_of(const WorkShare& s) {
    Split r;
    for (std::size_t p = 0; p < WorkShare::STEPS; ++p) {
        if (s.formatted_ahead(p)) ++r.ahead;
        if (s.converted_by_worker(p)) ++r.by_worker;
        // One side or neither, never both.
        EXPECT_FALSE(s.formatted_ahead(p) && s.converted_by_worker(p)) << p;
    }
    return r;
}

TEST(WorkShare, FollowsTheReportsOneStepABatchWithinItsBounds) {
    struct Case {
        const char* what;
        std::vector<bool> reports;  // worker busy after each batch
        int share, ahead, by_worker;
    };
    // Forty reports run past the limit of 32, so the share must stop at 32 or -32.
    const std::vector<bool> busy40(40, true), waiting40(40, false);
    std::vector<bool> up_then_down(10, true);
    up_then_down.insert(up_then_down.end(), 4, false);
    const Case cases[] = {
        {"no batch yet", {}, 0, 0, 0},
        {"one busy report", {true}, 1, 1, 0},
        {"one waiting report", {false}, -1, 0, 1},
        {"busy, then waiting: back to even", {true, false}, 0, 0, 0},
        {"ten up, four down", up_then_down, 6, 6, 0},
        {"always busy stops at the whole batch", busy40, 32, 32, 0},
        {"always waiting stops at the whole batch", waiting40, -32, 0, 32},
    };
    for (const Case& c : cases) {
        WorkShare s;
        // A busy report moves the share up one, a waiting one down: ten up and four down leave 6.
        for (bool busy : c.reports) s.handed_over(busy);
        EXPECT_EQ(s.share(), c.share) << c.what;
        const Split sp = split_of(s);
        EXPECT_EQ(sp.ahead, c.ahead) << c.what;
        EXPECT_EQ(sp.by_worker, c.by_worker) << c.what;
    }
}

TEST(WorkShare, TakesTheFirstPositionsOfEveryStepsItems) {
    WorkShare s;
    for (int i = 0; i < 3; ++i) s.handed_over(true);
    // Only the position within its run of 32 counts: 34 = 32 + 2 is below the share of 3, 35 = 32
    // + 3 is not.
    for (std::size_t p : {0u, 1u, 2u, 32u, 33u, 34u, 96u})
        EXPECT_TRUE(s.formatted_ahead(p)) << p;
    for (std::size_t p : {3u, 31u, 35u, 127u}) EXPECT_FALSE(s.formatted_ahead(p)) << p;
    // Continues from the share of 3: 3 - 5 = -2, so the worker now takes the first two of each 32.
    for (int i = 0; i < 5; ++i) s.handed_over(false);
    for (std::size_t p : {0u, 1u, 64u, 65u}) EXPECT_TRUE(s.converted_by_worker(p)) << p;
    for (std::size_t p : {2u, 66u, 127u}) EXPECT_FALSE(s.converted_by_worker(p)) << p;
}

TEST(WorkShare, ItsReportFilterSeesTheWorkersReport) {
    std::vector<bool> seen;
    WorkShare s([&](bool busy) {
        seen.push_back(busy);
        return true;  // whatever the worker said
    });
    s.handed_over(false);
    s.handed_over(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // The filter's answer, not the raw report, moves the share: two answers of true give 2, where
    // the reports themselves would cancel to 0.
    EXPECT_EQ(s.share(), 2);
}

}  // namespace
}  // namespace griv

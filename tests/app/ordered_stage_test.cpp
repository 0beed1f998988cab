// The ordered-batch stage: items reach the writing thread in the order they
// were added, in full batches but for the one a drain hands over; memory is
// reused; a failure there is thrown on the adding thread. Nothing here waits
// for a time or depends on how the threads are scheduled.
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "threads/ordered_stage.hpp"

namespace griv {
namespace {

struct Batch {
    std::vector<int> items;
    void clear() { items.clear(); }
    bool empty() const { return items.empty(); }
};
using Stage = OrderedStage<Batch>;

TEST(OrderedStage, ItemsArriveInOrderInFullBatchesOnTheOtherThread) {
    const std::thread::id adding = std::this_thread::get_id();
    std::vector<int> got;
    std::vector<std::size_t> sizes;
    bool elsewhere = true;
    {
        Stage stage([&](const Batch& b) {
            elsewhere = elsewhere && std::this_thread::get_id() != adding;
            sizes.push_back(b.items.size());
            got.insert(got.end(), b.items.begin(), b.items.end());
        });
        const int n = 10 * static_cast<int>(Stage::BATCH_ITEMS) + 5;
        for (int i = 0; i < n; ++i) {
            stage.current().items.push_back(i);
            stage.item_added();
            if (i == 300) stage.drain();  // a partial batch, then full ones again
        }
        stage.drain();
        stage.drain();  // nothing more to hand over
        std::vector<int> want(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) want[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(elsewhere);
    // 301 items: two full batches and 45; then the rest from the drain on.
    const std::size_t B = Stage::BATCH_ITEMS;
    ASSERT_GE(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], B);
    EXPECT_EQ(sizes[1], B);
    EXPECT_EQ(sizes[2], 301 - 2 * B);
    for (std::size_t k = 3; k + 1 < sizes.size(); ++k) EXPECT_EQ(sizes[k], B) << k;
}

TEST(OrderedStage, AFailureThereIsThrownHereAndEndsTheWriting) {
    int batches = 0;
    Stage stage([&](const Batch&) {
        if (++batches == 2) throw std::runtime_error("cannot write");
    });
    bool thrown = false;
    try {
        for (int i = 0; i < 100 * static_cast<int>(Stage::BATCH_ITEMS); ++i) {
            stage.current().items.push_back(i);
            stage.item_added();
        }
        stage.drain();
    } catch (const std::runtime_error& e) {
        thrown = true;
        EXPECT_STREQ(e.what(), "cannot write");
    }
    EXPECT_TRUE(thrown);
    // The failure stays: a later drain throws it again; no batch after it.
    EXPECT_THROW(stage.drain(), std::runtime_error);
    EXPECT_EQ(batches, 2);
}

}  // namespace
}  // namespace griv

// How the work on the items of a batch is shared between the thread that
// reads them and the worker that writes them (see batch_worker.hpp).
//
// The share is a number of steps from -STEPS to STEPS. Of every STEPS items
// of a batch, the first `share` (when positive) are converted and formatted
// ahead on the reading thread; the first `-share` (when negative) are left
// for the worker to convert; the others are converted on the reading thread
// and formatted by the worker. After each batch handed over the share moves a
// step towards the worker when the worker was still busy with an earlier
// batch (it is the slower), a step back when it had been waiting.
//
// The decisions depend only on what the worker reported, never on a clock:
// whoever hands batches over passes the report through `report` (the
// identity unless a test puts in its own), so that the policy can be driven
// and checked on its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

namespace griv {

class WorkShare {
public:
    static constexpr int STEPS = 32;
    // Takes the worker's report (true: it was still busy) and gives the one
    // the share follows.
    using Report = std::function<bool(bool worker_was_busy)>;

    WorkShare() = default;
    explicit WorkShare(Report report) : report_(std::move(report)) {}

    // The item at `position` in its batch.
    bool formatted_ahead(std::size_t position) const { return step(position) < share_; }
    bool converted_by_worker(std::size_t position) const { return step(position) < -share_; }

    // A batch was handed over; the worker reported whether it was still busy.
    void handed_over(bool worker_was_busy) {
        const bool busy = report_ ? report_(worker_was_busy) : worker_was_busy;
        share_ = std::clamp(share_ + (busy ? 1 : -1), -STEPS, STEPS);
    }

    int share() const { return share_; }

private:
    static int step(std::size_t position) { return static_cast<int>(position % STEPS); }
    int share_ = 0;
    Report report_;
};

}  // namespace griv

#include "app/pipeline.hpp"

#include <algorithm>
#include <utility>

#include "app/run_state.hpp"

namespace griv {

void Pipeline::Batch::clear() {
    items.clear();
    used = 0;
    ahead.clear();
    selections.clear();
    text.clear();
}

Pipeline::Pipeline(std::span<PointWriter* const> writers, PrintSelection& selection)
    : writers_(writers), selection_(selection), selection_here_(selection) {
    worker_.current().points.reserve(BATCH_POINTS);
}

Pipeline::~Pipeline() = default;

void Pipeline::add_text(Kind kind, std::string_view s) {
    worker_.current().items.push_back({kind, worker_.current().text.size(), s.size()});
    worker_.current().text.append(s);
}

void Pipeline::answer(std::string_view record) { add_text(Kind::Answer, record); }

void Pipeline::error_line(std::string_view line) { add_text(Kind::Line, line); }

void Pipeline::selection(const PrintSelection& s) {
    selection_here_ = s;
    worker_.current().items.push_back({Kind::Selection, worker_.current().selections.size(), 0});
    worker_.current().selections.push_back(s);
}

void Pipeline::point(const PointResult& p) {
    Batch& b = worker_.current();
    b.items.push_back({Kind::Point, b.used, 0});
    if (b.used < b.points.size())
        b.points[b.used] = p;  // no allocation: the slot's strings have room
    else
        b.points.push_back(p);
    ++b.used;
    // The writers that can format a point ahead do it here for a share of
    // the points, a quarter more after each batch handed over while the
    // writing thread was still busy, a quarter less after each it waited
    // for: the two threads' shares of the work even out on any machine,
    // whatever the outputs, and all records of a point are formatted on one
    // thread, so that they share their fields.
    const bool here = b.used % AHEAD_STEPS < ahead_steps_;
    PointFields fields(p);
    for (const PointWriter* w : writers_) {
        const std::size_t at = b.text.size();
        if (here && w->format_ahead(fields, selection_here_, b.text))
            b.ahead.push_back({at, b.text.size() - at});
        else
            b.ahead.push_back({NONE, 0});
    }
    if (b.used >= BATCH_POINTS) {
        if (worker_.hand_over())
            ahead_steps_ = std::min(ahead_steps_ + 1, AHEAD_STEPS);
        else
            ahead_steps_ = std::max(ahead_steps_, std::size_t{1}) - 1;
    }
}

void Pipeline::drain() { worker_.drain(); }

void Pipeline::write(const Batch& b) {
    for (const Item& it : b.items) {
        switch (it.kind) {
        case Kind::Answer:
            for (PointWriter* w : writers_)
                w->answer(std::string_view(b.text).substr(it.index, it.size));
            break;
        case Kind::Point: {
            // As STAMPA: every writer's heading, then every writer's point.
            const PointResult& p = b.points[it.index];
            for (PointWriter* w : writers_) w->heading(p);
            const Ahead* ahead = b.ahead.data() + it.index * writers_.size();
            PointFields fields(p);
            for (std::size_t k = 0; k < writers_.size(); ++k) {
                if (ahead[k].offset == NONE)
                    writers_[k]->point(fields);
                else
                    writers_[k]->point_formatted(
                        std::string_view(b.text).substr(ahead[k].offset, ahead[k].size));
            }
            break;
        }
        case Kind::Selection: selection_ = b.selections[it.index]; break;
        case Kind::Line: STDERR_LINE(std::string_view(b.text).substr(it.index, it.size)); break;
        }
    }
}

}  // namespace griv

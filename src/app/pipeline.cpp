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

Pipeline::Pipeline(std::span<PointWriter* const> writers, PrintSelection& selection,
                   WorkShare::Report report)
    : writers_(writers),
      selection_(selection),
      share_(std::move(report)),
      selection_here_(selection) {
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

void Pipeline::point(const PointInput& in) {
    Batch& b = worker_.current();
    b.items.push_back({Kind::Point, b.used, 0});
    if (b.used == b.points.size()) b.points.emplace_back();
    Batch::Slot& slot = b.points[b.used];
    const std::size_t position = b.used;
    ++b.used;
    // A share of the points is converted on the writing thread, or formatted
    // ahead here, one step more towards the writing thread after each batch
    // handed over while it waited, one step less after each it was still
    // busy with: the two threads' shares of the work even out on any
    // machine, whatever the outputs. All the records of a point are
    // formatted on one thread, so that they share their fields.
    slot.converted = !share_.converted_by_worker(position);
    if (!slot.converted) {
        slot.input = in;  // no allocation: the slot's strings have room
        for (std::size_t k = 0; k < writers_.size(); ++k) b.ahead.push_back({NONE, 0});
    } else {
        slot.result = CONVERT_INPUT(in);
        const bool here = share_.formatted_ahead(position);
        PointFields fields(slot.result);
        for (const PointWriter* w : writers_) {
            const std::size_t at = b.text.size();
            if (here && w->format_ahead(fields, selection_here_, b.text))
                b.ahead.push_back({at, b.text.size() - at});
            else
                b.ahead.push_back({NONE, 0});
        }
    }
    if (b.used >= BATCH_POINTS) share_.handed_over(worker_.hand_over());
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
            const Batch::Slot& slot = b.points[it.index];
            if (!slot.converted) converted_there_ = CONVERT_INPUT(slot.input);
            const PointResult& p = slot.converted ? slot.result : converted_there_;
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

/*
 * Turns the dialogue thread's calls into a list of tagged items per batch, each pointing by index
 * or offset into the batch's own stores, and replays that list on the writing thread. As the list
 * keeps call order, a print selection takes effect exactly between the points around it.
 */
#include "app/pipeline.hpp"

#include "app/run_state.hpp"
#include "report/stampa.hpp"

namespace griv {

void Pipeline::Batch::clear() {
    items.clear();
    used = 0;
    selections.clear();
    text.clear();
}

Pipeline::Pipeline(std::span<PointWriter* const> writers, PrintSelection& selection)
    : writers_(writers), selection_(selection) {
    stage_.current().points.reserve(OrderedStage<Batch>::BATCH_ITEMS);
}

Pipeline::~Pipeline() = default;

void Pipeline::add_text(Kind kind, std::string_view s) {
    Batch& b = stage_.current();
    // The offset is taken before the append, and stored instead of a view, because text may move
    // as it grows: "A" then "BC" give offsets 0 and 1.
    b.items.push_back({kind, b.text.size(), s.size()});
    b.text.append(s);
}

void Pipeline::answer(std::string_view record) { add_text(Kind::Answer, record); }

void Pipeline::error_line(std::string_view line) { add_text(Kind::Line, line); }

void Pipeline::selection(const PrintSelection& s) {
    Batch& b = stage_.current();
    b.items.push_back({Kind::Selection, b.selections.size(), 0});
    b.selections.push_back(s);
}

void Pipeline::point(const PointInput& in) {
    Batch& b = stage_.current();
    b.items.push_back({Kind::Point, b.used, 0});
    // A new slot is made only when no slot kept from an earlier batch is free.
    if (b.used == b.points.size()) b.points.emplace_back();
    b.points[b.used++] = CONVERT_INPUT(in);
    stage_.item_added();
}

void Pipeline::drain() { stage_.drain(); }

void Pipeline::write(const Batch& b) {
    for (const Item& it : b.items) {
        switch (it.kind) {
        case Kind::Answer:
            for (PointWriter* w : writers_)
                w->answer(std::string_view(b.text).substr(it.index, it.size));
            break;
        case Kind::Point: STAMPA(writers_, b.points[it.index]); break;
        case Kind::Selection: selection_ = b.selections[it.index]; break;
        case Kind::Line: STDERR_LINE(std::string_view(b.text).substr(it.index, it.size)); break;
        }
    }
}

}  // namespace griv

// The per-point writers: each output format reads the points (and, for the
// log, the answers) and writes its records to the outputs the dialogue hands
// it. A new output format is one new writer.
#pragma once

#include <string_view>

#include "chains/point_result.hpp"
#include "report/point_fields.hpp"

namespace griv {

// An output a writer writes to: a file or the console, with its on/off switch.
// A switched-off output takes nothing.
struct Sink {
    virtual ~Sink() = default;
    virtual bool on() const = 0;
    virtual void put(std::string_view text) = 0;
};

// STAMPA hands a point to the writers in two rounds: every writer's heading
// first, then every writer's point, writer by writer in their order.
struct PointWriter {
    virtual ~PointWriter() = default;

    // Opening records, once the output files have been created.
    virtual void begin() {}
    // Records that head a point, before any writer writes the point itself.
    virtual void heading(const PointResult&) {}
    // The records of one converted point; `fields` holds the point and the
    // number fields its writers share.
    virtual void point(PointFields&) {}
    // One answer as it was read, in its echoed form.
    virtual void answer(std::string_view) {}
    // Closing records, before the writer's output is closed.
    virtual void end() {}
};

}  // namespace griv

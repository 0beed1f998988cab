// The batch run on two threads, through the ordered-batch stage
// (threads/ordered_stage.hpp): the dialogue thread reads the answers and
// converts the points, a second thread formats and writes them. Everything
// that reaches an output file or standard error in the run (answers echoed to
// the log, points, print selections, error lines) goes to the second thread
// in the order it was produced, in batches of a few hundred points, so every
// file gets the same bytes in the same order as on one thread, and a write
// that fails stops the run at the same record.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chains/point_result.hpp"
#include "chains/run_case.hpp"
#include "report/print_selection.hpp"
#include "report/writer.hpp"
#include "threads/ordered_stage.hpp"

namespace griv {

class Pipeline {
public:
    // selection: the print selection the writers read, set by this pipeline's
    // thread from the copies handed over.
    Pipeline(std::span<PointWriter* const> writers, PrintSelection& selection);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Each hands one record over; a failure of the writing thread is thrown
    // here, on the dialogue thread, as if the write had happened here.
    void answer(std::string_view record);
    void point(const PointInput& in);
    void selection(const PrintSelection& s);
    void error_line(std::string_view line);

    // Waits until everything handed over is written; throws the writing
    // thread's failure, if any. The pipeline stays usable.
    void drain();

private:
    enum class Kind : unsigned char { Answer, Point, Selection, Line };
    struct Item {
        Kind kind;
        std::size_t index;  // into points, selections, or text (offset)
        std::size_t size;   // text length
    };
    struct Batch {
        std::vector<Item> items;
        // points[0, used): this batch's points, converted; the slots after
        // them keep their strings' memory for the next batch that reuses it.
        std::vector<PointResult> points;
        std::size_t used = 0;
        std::vector<PrintSelection> selections;
        std::string text;
        void clear();
        bool empty() const { return items.empty(); }
    };

    void add_text(Kind kind, std::string_view s);
    void write(const Batch& b);  // on the writing thread

    std::span<PointWriter* const> writers_;
    PrintSelection& selection_;
    OrderedStage<Batch> stage_{[this](const Batch& b) { write(b); }};
};

}  // namespace griv

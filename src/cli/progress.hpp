// The progress line of griv convert on a terminal's standard error: rows,
// rows per second and, when the input's size is known, percentage and time
// left; shown from the first thousand rows on, refreshed every quarter of a
// second.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>

namespace griv::cli {

class Progress {
public:
    // on: shown at all; in: the input, of `size` bytes (0: unknown).
    Progress(bool on, std::istream& in, std::uintmax_t size) : on_(on), in_(in), size_(size) {
        start_ = last_ = std::chrono::steady_clock::now();
    }
    // `rows` rows read so far.
    void tick(long rows) {
        if (on_ && (rows & 1023) == 0) show(rows);
    }
    // Takes the line off the terminal, before a message or at the end.
    void clear();

private:
    void show(long rows);

    bool on_;
    std::istream& in_;
    std::uintmax_t size_;
    bool shown_ = false, started_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace griv::cli

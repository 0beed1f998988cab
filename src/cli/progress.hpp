// The progress line of griv convert and griv fit on a terminal's standard
// error: rows (or other units of work), units per second and, when the
// input's size or the work's total is known, percentage and time left;
// griv convert's from the first thousand rows on; refreshed every quarter of
// a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>

namespace griv::cli {

class Progress {
public:
    // on: shown at all; in: the input, of `size` bytes (0: unknown).
    Progress(bool on, std::istream& in, std::uintmax_t size) : on_(on), in_(&in), size_(size) {
        start_ = last_ = std::chrono::steady_clock::now();
    }
    // Work of a known total counted in `units` ("refits").
    Progress(bool on, const char* units) : on_(on), units_(units) {
        start_ = last_ = std::chrono::steady_clock::now();
    }
    // `rows` rows read so far.
    void tick(long rows) {
        if (on_ && (rows & 1023) == 0) show(rows);
    }
    // `done` units of `total` done.
    void count(std::uintmax_t done, std::uintmax_t total) {
        if (!on_) return;
        total_ = total;
        show(static_cast<long>(done));
    }
    // Takes the line off the terminal, before a message or at the end.
    void clear();

private:
    void show(long rows);

    bool on_;
    std::istream* in_ = nullptr;
    std::uintmax_t size_ = 0, total_ = 0;
    const char* units_ = "rows";
    bool shown_ = false, started_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace griv::cli

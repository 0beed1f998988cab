/*
 * Repaints one status line in place on standard error, dropping calls that come too soon after the
 * last paint.
 */
#include "cli/progress.hpp"

#include <cstdio>

namespace griv::cli {

void Progress::show(long rows) {
    const auto now = std::chrono::steady_clock::now();
    // The first line at once, however fast the rows go; then four a second.
    if (started_ && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double secs = std::chrono::duration<double>(now - start_).count();
    const double rate = secs > 0 ? static_cast<double>(rows) / secs : 0;
    char line[160];
    int n = std::snprintf(line, sizeof line, "\rgriv: %ld %s, %.0f %s/s", rows, units_, rate, units_);
    double done = -1;  // the part done, where known
    if (in_ && size_ > 0) {
        // tellg gives -1 once the stream has failed; done then stays -1 and the percentage is left
        // out.
        const std::streamoff pos = in_->tellg();
        if (pos > 0) done = static_cast<double>(pos) / static_cast<double>(size_);
    } else if (total_ > 0) {
        done = static_cast<double>(rows) / static_cast<double>(total_);
    }
    if (done >= 0) {
        // Assumes the pace so far holds: a quarter done in 10 s leaves 10 * 0.75 / 0.25 = 30 s.
        const double left = done > 0 ? secs * (1 - done) / done : 0;
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                           ", %.0f%%, %.0f s left", 100 * done, left);
    }
    std::fputs(line, stderr);
    // Wipes what a longer earlier line left to the right.
    std::fputs("\x1b[K", stderr);
    shown_ = started_ = true;
}

void Progress::clear() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
    // started_ stays set, so the next paint still waits its quarter second.
    shown_ = false;
}

}  // namespace griv::cli

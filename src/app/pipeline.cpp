#include "app/pipeline.hpp"

#include <pthread.h>
#include <signal.h>

#include <utility>

#include "app/run_state.hpp"

namespace griv {

void Pipeline::Batch::clear() {
    items.clear();
    points.clear();
    ahead.clear();
    selections.clear();
    text.clear();
}

Pipeline::Pipeline(std::span<PointWriter* const> writers, PrintSelection& selection)
    : writers_(writers), selection_(selection), thread_([this] { run(); }) {
    current_.points.reserve(BATCH_POINTS);
}

Pipeline::~Pipeline() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void Pipeline::add_text(Kind kind, std::string_view s) {
    current_.items.push_back({kind, current_.text.size(), s.size()});
    current_.text.append(s);
}

void Pipeline::answer(std::string_view record) { add_text(Kind::Answer, record); }

void Pipeline::error_line(std::string_view line) { add_text(Kind::Line, line); }

void Pipeline::selection(const PrintSelection& s) {
    current_.items.push_back({Kind::Selection, current_.selections.size(), 0});
    current_.selections.push_back(s);
}

void Pipeline::point(const PointResult& p) {
    current_.items.push_back({Kind::Point, current_.points.size(), 0});
    current_.points.push_back(p);
    // The drawing's entities, say, formatted here: the two threads' shares of
    // the work come out closer (measured on the batch of all four files).
    for (const PointWriter* w : writers_) {
        const std::size_t at = current_.text.size();
        if (w->format_ahead(p, current_.text))
            current_.ahead.push_back({at, current_.text.size() - at});
        else
            current_.ahead.push_back({NONE, 0});
    }
    if (current_.points.size() >= BATCH_POINTS) hand_over();
}

void Pipeline::rethrow_failure() {
    // Under the lock: the writing thread sets it.
    if (failure_) std::rethrow_exception(failure_);
}

void Pipeline::hand_over() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return queue_.size() < QUEUED || failure_; });
    rethrow_failure();
    Batch next;
    if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
    }
    queue_.push_back(std::move(current_));
    current_ = std::move(next);
    current_.clear();
    lock.unlock();
    cv_.notify_all();
}

void Pipeline::drain() {
    if (!current_.items.empty()) hand_over();
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
    rethrow_failure();
}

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
            for (std::size_t k = 0; k < writers_.size(); ++k) {
                if (ahead[k].offset == NONE)
                    writers_[k]->point(p);
                else
                    writers_[k]->point_formatted(
                        p, std::string_view(b.text).substr(ahead[k].offset, ahead[k].size));
            }
            break;
        }
        case Kind::Selection: selection_ = b.selections[it.index]; break;
        case Kind::Line: STDERR_LINE(std::string_view(b.text).substr(it.index, it.size)); break;
        }
    }
}

void Pipeline::run() {
    // Signals are for the dialogue thread: a read waiting there must return.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);

    std::unique_lock lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (queue_.empty()) return;
        Batch b = std::move(queue_.front());
        queue_.erase(queue_.begin());
        busy_ = true;
        lock.unlock();
        cv_.notify_all();
        std::exception_ptr failed;
        try {
            write(b);
        } catch (...) {
            failed = std::current_exception();
        }
        b.clear();
        lock.lock();
        busy_ = false;
        if (failed) {
            failure_ = failed;
            queue_.clear();
        }
        if (spare_.size() < QUEUED) spare_.push_back(std::move(b));
        cv_.notify_all();
    }
}

}  // namespace griv

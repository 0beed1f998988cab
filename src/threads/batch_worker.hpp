// A second thread that works through batches in the order they are handed
// over. The handing thread fills current(); hand_over() passes it on (waiting
// while QUEUED batches are still waiting, so memory stays flat) and gives back
// an emptied batch whose memory is already in place. It tells whether the
// worker still had an earlier batch in hand or waiting, that is, whether the
// worker is the slower of the two, so that the handing thread can take on
// more of the work. drain() waits until all is done. A failure on the worker
// ends its work and is thrown on the handing thread at its next hand_over()
// or drain(), as if it had happened there. SIGINT and SIGTERM are blocked on
// the worker: they belong to the thread that reads.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace griv {

// A helper thread running f with SIGINT and SIGTERM blocked from its first
// instruction: they belong to the thread that reads, which stops the run in
// its own order. (Blocked by the new thread itself, a signal sent in the
// moment before could still land there, and the reader would sleep on.)
template <class F>
std::thread helper_thread(F f) {
    sigset_t block, before;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &before);
    std::thread t(std::move(f));  // inherits the blocked mask
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return t;
}

// Batch: default-constructible, movable, with clear() and empty().
template <class Batch>
class BatchWorker {
public:
    static constexpr std::size_t QUEUED = 2;

    explicit BatchWorker(std::function<void(const Batch&)> work)
        : work_(std::move(work)), thread_(helper_thread([this] { run(); })) {}
    ~BatchWorker() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;

    Batch& current() { return current_; }

    bool hand_over() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return queue_.size() < QUEUED || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        const bool behind = busy_ || !queue_.empty();
        queue_.push_back(std::move(current_));
        if (spare_.empty()) {
            current_ = Batch{};
        } else {
            current_ = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        cv_.notify_all();
        return behind;
    }

    void drain() {
        if (!current_.empty()) hand_over();
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void run() {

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
                work_(b);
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

    std::function<void(const Batch&)> work_;
    Batch current_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Batch> queue_, spare_;  // guarded by m_
    bool busy_ = false, stop_ = false;  // guarded by m_
    std::exception_ptr failure_;        // guarded by m_
    std::thread thread_;                // last: starts once the rest is built
};

}  // namespace griv

// The ordered-batch output stage of the two front ends that write files (the
// dialogue's batch run, app/pipeline, and griv convert, cli/row_output): the
// thread that reads converts every item and puts it in the current() batch;
// a second thread takes the batches in the order they were handed over and
// formats and writes every item of them. Everything that reaches an output
// goes through it, so the bytes and their order are those of one thread.
//
// The sharing is the plain one: conversion on the reading thread, formatting
// and writing on the other. A self-balancing share (a part of the converting
// or of the formatting moved between the threads batch after batch, after
// which of the two had waited) was measured against it on the bench and
// gained less than 5 %, so it went.
//
// item_added() counts the items put in current(); every BATCH_ITEMS it hands
// the batch over (waiting while QUEUED batches are still waiting, so memory
// stays flat) and gives back an emptied batch whose memory is already in
// place. drain() waits until all is done. A failure on the writing thread
// ends its work and is thrown on the reading thread at its next hand-over or
// drain(), as if it had happened there. SIGINT and SIGTERM are blocked on the
// writing thread: they belong to the thread that reads.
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
class OrderedStage {
public:
    static constexpr std::size_t BATCH_ITEMS = 128;
    static constexpr std::size_t QUEUED = 2;

    // write: takes one batch, on the writing thread.
    explicit OrderedStage(std::function<void(const Batch&)> write)
        : work_(std::move(write)), thread_(helper_thread([this] { run(); })) {}
    ~OrderedStage() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    OrderedStage(const OrderedStage&) = delete;
    OrderedStage& operator=(const OrderedStage&) = delete;

    Batch& current() { return current_; }

    // One more item in current().
    void item_added() {
        if (++items_ < BATCH_ITEMS) return;
        items_ = 0;
        hand_over();
    }

    void drain() {
        if (!current_.empty()) hand_over();
        items_ = 0;
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void hand_over() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return queue_.size() < QUEUED || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        queue_.push_back(std::move(current_));
        if (spare_.empty()) {
            current_ = Batch{};
        } else {
            current_ = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        cv_.notify_all();
    }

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
    std::size_t items_ = 0;  // in current_
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Batch> queue_, spare_;  // guarded by m_
    bool busy_ = false, stop_ = false;  // guarded by m_
    std::exception_ptr failure_;        // guarded by m_
    std::thread thread_;                // last: starts once the rest is built
};

}  // namespace griv

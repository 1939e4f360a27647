/*
 * Runs the work outside the lock, then counts each thread out under it, so WaitFor cannot miss the
 * last notification between its test of running_ and its sleep; destruction joins the threads,
 * however long they take.
 */
#include "WorkerPool.h"

namespace sonabrix::cli {

WorkerPool::WorkerPool(unsigned count, std::function<void(unsigned)> work)
    : work_(std::move(work)), running_(count) {
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([this, i] {
            work_(i);
            std::lock_guard lock(mutex_);
            if (--running_ == 0) {
                finished_.notify_all();
            }
        });
    }
}

WorkerPool::~WorkerPool() {
    threads_.clear(); // joins
}

bool WorkerPool::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, limit, [this] { return running_ == 0; });
}

} // namespace sonabrix::cli

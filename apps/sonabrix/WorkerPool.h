// A number of threads that each run the same work once, with its own index, and a wait for
// them all that wakes as soon as the last one is done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sonabrix::cli {

class WorkerPool {
public:
    // Starts `count` threads, each calling work(index) with an index from 0 to count - 1. The
    // work must not throw.
    WorkerPool(unsigned count, std::function<void(unsigned)> work);
    // Waits for every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // True once every thread has finished its work; waits at most `limit` for that.
    bool WaitFor(std::chrono::milliseconds limit);

private:
    std::function<void(unsigned)> work_;
    std::mutex mutex_;
    std::condition_variable finished_;
    unsigned running_ = 0;
    std::vector<std::jthread> threads_;
};

} // namespace sonabrix::cli

// The one progress line of a batch on standard error, when standard error is a terminal: files
// done of all, megabytes read of all, the rate and the time left at that rate. Workers that
// print lines of their own do it aside, with the line cleared, so that the two never mix.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace sonabrix::cli {

class BatchProgress {
public:
    // shown: false for no line at all (Aside still keeps the workers' lines apart).
    BatchProgress(bool shown, uint64_t files, uint64_t bytes);
    // bytes: of the files done and of those under way, as far as they have come.
    void Draw(uint64_t filesDone, uint64_t bytes);
    // From any thread: runs `print` with the line cleared; the next Draw shows it again.
    void Aside(const std::function<void()>& print);
    // Clears the line for good.
    void Finish();

private:
    void Clear(); // the caller holds the lock

    using Clock = std::chrono::steady_clock;
    bool shown_;
    uint64_t files_;
    uint64_t bytes_;
    Clock::time_point start_ = Clock::now();
    std::mutex mutex_;
    bool drawn_ = false;
};

} // namespace sonabrix::cli

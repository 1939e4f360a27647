/*
 * Draws and erases the progress line under one mutex, with drawn_ telling whether there is a line
 * to erase. Aside holds that mutex while its callback runs, so the callback must not call Draw,
 * Aside or Finish on the same object.
 */
#include "BatchProgress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sonabrix::cli {

BatchProgress::BatchProgress(bool shown, uint64_t files, uint64_t bytes)
    : shown_(shown), files_(files), bytes_(bytes) {}

void BatchProgress::Draw(uint64_t filesDone, uint64_t bytes) {
    if (!shown_) {
        return;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = elapsed > 0 ? static_cast<double>(bytes) / elapsed : 0;
    // Capped at the total, or the unsigned difference would wrap when more bytes are reported than
    // were listed. With 600 of 1000 MB done at 50 MB/s, 8 seconds are left.
    const double left = rate > 0 ? static_cast<double>(bytes_ - std::min(bytes, bytes_)) / rate : 0;
    constexpr uint64_t kWidth = 24;
    // 250 of 1000 bytes fill 6 of the 24 places.
    const uint64_t filled = bytes_ > 0 ? std::min(bytes, bytes_) * kWidth / bytes_ : 0;
    const auto seconds = static_cast<long>(left);
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "\r[%s%s] %llu/%llu files  %.1f/%.1f MB  %.1f MB/s  %ld:%02ld left \033[K",
                 std::string(filled, '#').c_str(), std::string(kWidth - filled, '-').c_str(),
                 static_cast<unsigned long long>(filesDone),
                 static_cast<unsigned long long>(files_), static_cast<double>(bytes) / 1e6,
                 static_cast<double>(bytes_) / 1e6, rate / 1e6, seconds / 60, seconds % 60);
    std::fflush(stderr);
    drawn_ = true;
}

void BatchProgress::Aside(const std::function<void()>& print) {
    std::lock_guard lock(mutex_);
    Clear();
    print();
}

void BatchProgress::Finish() {
    std::lock_guard lock(mutex_);
    Clear();
}

void BatchProgress::Clear() {
    if (drawn_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        drawn_ = false;
    }
}

} // namespace sonabrix::cli

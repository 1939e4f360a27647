// A run's window to the sample, laid over the converter's PCM: the bytes before the start are
// dropped and none past the length is handed on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sonabrix {

class RunWindow {
public:
    // skipFrames: frames to drop first; lengthFrames: frames to hand on, 0 for all that follow.
    RunWindow(int64_t skipFrames, int64_t lengthFrames, int64_t frameBytes);

    // The part of the next block inside the window.
    std::span<const uint8_t> Take(std::span<const uint8_t> block);
    // The whole length has been handed on.
    bool Passed() const { return length_ > 0 && handed_ >= length_; }
    // The percent of the length handed on, rounded down; nothing for a window open at its end.
    std::optional<int32_t> Percent() const;

private:
    int64_t skip_;   // bytes still to drop
    int64_t length_; // bytes to hand on, 0 for all
    int64_t handed_ = 0;
};

} // namespace sonabrix

// A one-line progress bar on standard error: percent, elapsed time, speed as a multiple of real
// time and time left, redrawn at most ten times a second whatever the rate of updates.
#pragma once

#include <chrono>
#include <cstdint>

namespace sonabrix::cli {

class ProgressBar {
public:
    // audioSeconds: the length of audio that 100 percent stands for.
    explicit ProgressBar(double audioSeconds);
    void Update(int32_t percent);
    // Clears the bar's line.
    void Finish();

private:
    void Draw(int32_t percent);

    using Clock = std::chrono::steady_clock;
    double audioSeconds_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

} // namespace sonabrix::cli

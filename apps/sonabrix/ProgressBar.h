// A one-line progress bar on standard error, fitted to the terminal's width: percent, elapsed
// time, speed as a multiple of real time and time left. It is drawn at most ten times a second,
// and not at all for a job done within its first half second.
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

// The columns of the terminal on standard error; 80 when it does not say.
int TerminalColumns();

} // namespace sonabrix::cli

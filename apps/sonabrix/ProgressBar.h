// A one-line progress bar on standard error, fitted to the terminal's width: percent, elapsed
// time, speed as a multiple of real time and time left. It is drawn at most ten times a second,
// and not at all for a job done within its first half second.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sonabrix::cli {

// Where the bar takes its time and width from and where it draws: the steady clock, the
// terminal on standard error and standard error itself, unless a test gives others.
struct BarSurface {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<int()> columns;
    std::function<void(const std::string&)> write;
};
BarSurface StandardErrorSurface();

class ProgressBar {
public:
    // audioSeconds: the length of audio that 100 percent stands for. The clock starts now.
    explicit ProgressBar(double audioSeconds, BarSurface surface = StandardErrorSurface());
    void Update(int32_t percent);
    // Clears the bar's line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    void Draw(int32_t percent, Clock::time_point now);

    double audioSeconds_;
    BarSurface surface_;
    Clock::time_point start_;
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

// The columns of the terminal on standard error; 80 when it does not say.
int TerminalColumns();

} // namespace sonabrix::cli

#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sonabrix::cli {
namespace {

std::string MinutesSeconds(double seconds) {
    const auto s = static_cast<long>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

ProgressBar::ProgressBar(double audioSeconds) : audioSeconds_(audioSeconds) {}

void ProgressBar::Update(int32_t percent) {
    const auto now = Clock::now();
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    Draw(percent);
}

void ProgressBar::Draw(int32_t percent) {
    const int32_t p = std::clamp(percent, 0, 100);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double done = audioSeconds_ * p / 100.0;
    const double speed = elapsed > 0 ? done / elapsed : 0;
    const double left = speed > 0 ? (audioSeconds_ - done) / speed : 0;
    constexpr int kWidth = 30;
    const int filled = p * kWidth / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%  %s elapsed  %.1fx  %s left ",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '-').c_str(), p,
                 MinutesSeconds(elapsed).c_str(), speed, MinutesSeconds(left).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (drawn_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
}

} // namespace sonabrix::cli

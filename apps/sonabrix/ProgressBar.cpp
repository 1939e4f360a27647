/*
 * Draws a progress line that overwrites itself in place. Update decides whether a redraw is due,
 * Draw works out the figures and fits them to the width, and Finish erases the line if one was
 * drawn. Time, width and output all go through the BarSurface.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace sonabrix::cli {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kLeastBar = 10;
constexpr int kMostBar = 50;

std::string MinutesSeconds(double seconds) {
    // Fractions are cut off and negative times count as 0: 125.9 gives "2:05".
    const auto s = static_cast<long>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

BarSurface StandardErrorSurface() {
    return {[] { return std::chrono::steady_clock::now(); }, TerminalColumns,
            [](const std::string& text) {
                std::fputs(text.c_str(), stderr);
                std::fflush(stderr);
            }};
}

// Members are initialised in the order they are declared, so surface_ must stay declared before
// start_, which calls its clock.
ProgressBar::ProgressBar(double audioSeconds, BarSurface surface)
    : audioSeconds_(audioSeconds), surface_(std::move(surface)), start_(surface_.now()) {}

void ProgressBar::Update(int32_t percent) {
    const auto now = surface_.now();
    // The first draw waits only for the quiet start. A percentage that comes too early is dropped,
    // not kept for later.
    if (now - start_ < kQuietStart || (drawn_ && now - lastDraw_ < kRedraw)) {
        return;
    }
    lastDraw_ = now;
    Draw(percent, now);
}

void ProgressBar::Draw(int32_t percent, Clock::time_point now) {
    // Without the clamp, a value above 100 would make room - filled negative, and its cast to
    // size_t enormous.
    const int32_t p = std::clamp(percent, 0, 100);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // With 60 s of audio at 50 percent after 3 s, 30 s are done, the speed is 10.0x and 3 s are
    // left. At 0 percent the speed is 0 and the time left shows as 0:00.
    const double done = audioSeconds_ * p / 100.0;
    const double speed = elapsed > 0 ? done / elapsed : 0;
    const double left = speed > 0 ? (audioSeconds_ - done) / speed : 0;
    char facts[96];
    std::snprintf(facts, sizeof facts, " %3d%%  %s elapsed  %.1fx  %s left", p,
                  MinutesSeconds(elapsed).c_str(), speed, MinutesSeconds(left).c_str());
    std::string line = facts;
    const int columns = surface_.columns();
    // The last column stays empty: a terminal that wraps there would scroll at every redraw.
    const int room = std::min(kMostBar, columns - 1 - static_cast<int>(line.size()) - 2);
    if (room >= kLeastBar) {
        // The 2 taken from the room is for the brackets. With 80 columns and 40 characters of
        // facts the room is 37, and 50 percent fills 18 of it.
        const int filled = p * room / 100;
        // Built piece by piece: GCC 12 at -O3 takes the concatenation of temporaries for an
        // overlapping copy and fails the build (-Wrestrict).
        std::string bar = "[";
        bar.append(static_cast<std::size_t>(filled), '#')
            .append(static_cast<std::size_t>(room - filled), '-')
            .append("]")
            .append(line);
        line = std::move(bar);
    } else {
        // Too narrow for a bar: the facts alone are shown, cut to leave the last column empty.
        line.resize(
            std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(columns - 1, 0))));
    }
    // The carriage return goes back to the line's start, and the escape sequence erases what a
    // longer earlier line left behind.
    surface_.write("\r" + line + "\033[K");
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (drawn_) {
        surface_.write("\r\033[K");
    }
}

} // namespace sonabrix::cli

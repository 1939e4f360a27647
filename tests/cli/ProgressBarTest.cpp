// The progress bar: every line fits the terminal's width, it is redrawn at most ten times a
// second, and a short job shows none, only the summary of what was written.
#include "ProgressBar.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "SonabrixRun.h"
#include "Terminal.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Shown {
    std::string text;
    int status = -1;
};

// Runs the conversion with its standard error on a terminal of `columns`, reading what it
// shows as it goes.
Shown OnATerminal(const std::vector<std::string>& args, int columns, const std::string& folder) {
    test::Terminal terminal(columns);
    const auto start = Clock::now();
    test::BackgroundRun run(args, folder + "/stdout", terminal.path());
    Shown shown;
    std::optional<int> status;
    while (!(status = run.Ended()) && Clock::now() - start < std::chrono::minutes(2)) {
        shown.text += terminal.Shown(50ms);
    }
    shown.text += terminal.Shown(100ms);
    shown.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return shown;
}

// The bar drawn on a fake clock and terminal: a job of 20 s reporting every 10 ms.
TEST(ProgressBar, FitsTheTerminalAndIsDrawnAtMostTenTimesASecond) {
    for (const int columns : {30, 60, 100}) {
        SCOPED_TRACE(columns);
        Clock::time_point now{};
        std::vector<std::pair<Clock::time_point, std::string>> writes;
        cli::ProgressBar bar(600,
                             {[&] { return now; }, [&] { return columns; },
                              [&](const std::string& text) { writes.emplace_back(now, text); }});
        const auto start = now;
        for (int step = 0; step <= 2000; ++step) {
            now = start + step * 10ms;
            bar.Update(step / 20);
        }
        bar.Finish();
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes.back().second, "\r\033[K"); // the line cleared for the summary
        writes.pop_back();
        // Not within the first half second, then once every tenth of a second.
        EXPECT_EQ(writes.front().first - start, 500ms);
        EXPECT_EQ(writes.size(), 196u);
        for (std::size_t i = 1; i < writes.size(); ++i) {
            EXPECT_GE(writes[i].first - writes[i - 1].first, 100ms);
        }
        // Each drawing one line within the width, the bar itself where there is room for it.
        for (const auto& [when, text] : writes) {
            ASSERT_TRUE(text.starts_with("\r") && text.ends_with("\033[K")) << text;
            const std::string line = text.substr(1, text.size() - 4);
            EXPECT_LT(line.size(), static_cast<std::size_t>(columns)) << line;
            EXPECT_EQ(line.starts_with("["), columns >= 60) << line;
        }
        // Half way at 10 s: 300 s of audio done, 30 times real time, 10 s left.
        const auto half =
            std::ranges::find(writes, start + 10s, [](const auto& w) { return w.first; });
        ASSERT_NE(half, writes.end());
        if (columns >= 60) {
            EXPECT_TRUE(half->second.ends_with(" 50%  0:10 elapsed  30.0x  0:10 left\033[K"))
                << half->second;
        } else {
            EXPECT_EQ(half->second, "\r  50%  0:10 elapsed  30.0x  0\033[K");
        }
    }
}

// A job done within its first half second draws nothing, and so clears nothing.
TEST(ProgressBar, NothingIsDrawnForAJobDoneWithinHalfASecond) {
    Clock::time_point now{};
    std::string written;
    cli::ProgressBar bar(10, {[&] { return now; }, [] { return 80; },
                              [&](const std::string& text) { written += text; }});
    for (int percent = 0; percent <= 100; percent += 10) {
        now += 40ms;
        bar.Update(percent);
    }
    bar.Finish();
    EXPECT_EQ(written, "");
}

TEST(ProgressBar, AShortJobShowsOnlyItsSummary) {
    test::TempDir dir;
    const auto shown =
        OnATerminal({"convert", test::Fixture("pcm_s16_mono_8000.wav"), dir.File("out.wav")}, 80,
                    dir.path().string());
    ASSERT_EQ(shown.status, 0) << shown.text;
    EXPECT_EQ(shown.text, dir.File("out.wav") + ": PCM, 8.000 kHz, 16 Bit, Mono, 48046 bytes\r\n");

    const auto quiet =
        OnATerminal({"convert", test::Fixture("pcm_s16_mono_8000.wav"), dir.File("out.wav"), "-q"},
                    80, dir.path().string());
    ASSERT_EQ(quiet.status, 0) << quiet.text;
    EXPECT_EQ(quiet.text, "");
}

} // namespace
} // namespace sonabrix

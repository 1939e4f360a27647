// The progress bar on a terminal: every line fits its width, it is redrawn at most ten times a
// second, and a short job shows none, only the summary of what was written.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

#include "SonabrixRun.h"
#include "Terminal.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Shown {
    std::string text;
    double seconds = 0; // from the start to the end of the run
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
    shown.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    shown.text += terminal.Shown(100ms);
    shown.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return shown;
}

// The bar's drawings: each starts at a carriage return and ends where the line is cleared.
std::vector<std::string> Drawings(const std::string& text) {
    std::vector<std::string> drawings;
    for (auto at = text.find("\r["); at != std::string::npos; at = text.find("\r[", at + 1)) {
        const auto end = text.find("\033[K", at);
        drawings.push_back(text.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    }
    return drawings;
}

TEST(ProgressBar, FitsTheTerminalAndIsDrawnAtMostTenTimesASecond) {
    test::TempDir dir;
    const auto source = dir.File("long.wav");
    test::CommandOutput("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=600:"
                        "sample_rate=44100 -ac 2 -c:a pcm_s16le " +
                        source);
    for (const int columns : {60, 100}) {
        SCOPED_TRACE(columns);
        const auto shown =
            OnATerminal({"convert", source, dir.File("out.wav"), "-y", "--tag", "ima"}, columns,
                        dir.path().string());
        ASSERT_EQ(shown.status, 0) << shown.text;
        const auto drawings = Drawings(shown.text);
        if (shown.seconds < 1) {
            GTEST_SKIP() << "the job took less than a second: no bar to see";
        }
        ASSERT_FALSE(drawings.empty()) << shown.text;
        for (const auto& d : drawings) {
            EXPECT_LT(d.size(), static_cast<std::size_t>(columns)) << d;
            EXPECT_TRUE(d.find("elapsed") != std::string::npos && d.ends_with(" left")) << d;
        }
        EXPECT_LE(static_cast<double>(drawings.size()), shown.seconds * 10 + 1);
        // The summary names the file and what it holds, after the bar's line is cleared.
        EXPECT_NE(shown.text.find(dir.File("out.wav") + ": IMA ADPCM, 44.100 kHz, 4 Bit, Stereo"),
                  std::string::npos)
            << shown.text;
    }
}

TEST(ProgressBar, AShortJobShowsOnlyItsSummary) {
    test::TempDir dir;
    const auto shown =
        OnATerminal({"convert", test::Fixture("pcm_s16_mono_8000.wav"), dir.File("out.wav")}, 80,
                    dir.path().string());
    ASSERT_EQ(shown.status, 0) << shown.text;
    EXPECT_EQ(shown.text, dir.File("out.wav") + ": PCM, 8.000 kHz, 16 Bit, Mono, 48082 bytes\r\n");

    const auto quiet =
        OnATerminal({"convert", test::Fixture("pcm_s16_mono_8000.wav"), dir.File("out.wav"), "-q"},
                    80, dir.path().string());
    ASSERT_EQ(quiet.status, 0) << quiet.text;
    EXPECT_EQ(quiet.text, "");
}

} // namespace
} // namespace sonabrix

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "TestSupport.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

struct WindowRun {
    std::vector<std::string> events;
    std::vector<std::string> endings;
    std::vector<uint8_t> data;
    std::vector<uint8_t> record; // of the output
};

WindowRun RunWindow(const std::string& source, const std::string& tag, const std::string& format,
                    double start, double length) {
    TempDir dir;
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.SetFormat(tag, format);
    control.SourceFile(source);
    control.Destination(dir.File("out.wav"));
    control.ConvertWindow(start, length);
    EXPECT_EQ(control.ConvertX(), 0);
    return {sink.events, sink.Endings(), test::DataOf(dir.File("out.wav")), control.OutputFormat()};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t n) {
    from = std::min(from, bytes.size());
    n = std::min(n, bytes.size() - from);
    return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + n)};
}

// A PCM output holds exactly the frames of the window, whatever its rate: the frames of the
// source from the one nearest the start, or none when the start is at or past the end.
TEST(ExactWindow, APcmOutputHoldsTheWindowToTheSample) {
    TempDir dir;
    const auto cd = dir.File("cd.wav");
    const auto phone = dir.File("phone.wav");
    test::WriteFile(cd, test::PcmWav(44100, 2, 16, 3));
    test::WriteFile(phone, test::PcmWav(8000, 1, 16, 3));
    const auto cdData = test::DataOf(cd);
    const auto phoneData = test::DataOf(phone);
    const struct {
        const char* name;
        std::string source;
        const char* format; // of PCM
        double start, length;
        std::size_t bytes;
        const std::vector<uint8_t>* same; // the source's data, where the output copies it
        std::size_t from;                 // where in it the output starts
    } cases[] = {
        {"a second from half a second", cd, "44.100 kHz, 16 Bit, Stereo", 0.5, 1.0, 176400, &cdData,
         88200},
        {"one millisecond: 44 frames", cd, "44.100 kHz, 16 Bit, Stereo", 1.25, 0.001, 176, &cdData,
         220500},
        {"past the first second's seek", cd, "44.100 kHz, 16 Bit, Stereo", 2.0001, 0.5, 88200,
         &cdData, 352816},
        {"to the end", cd, "44.100 kHz, 16 Bit, Stereo", 2.5, 0, 88200, &cdData, 441000},
        {"a length past the end", cd, "44.100 kHz, 16 Bit, Stereo", 2, 5, 176400, &cdData, 352800},
        {"a start at the end", cd, "44.100 kHz, 16 Bit, Stereo", 3, 1, 0, nullptr, 0},
        {"a start past the end", cd, "44.100 kHz, 16 Bit, Stereo", 7.5, 1, 0, nullptr, 0},
        {"a start past what frames can count", cd, "44.100 kHz, 16 Bit, Stereo", 1e300, 0, 0,
         nullptr, 0},
        {"a length past what frames can count", cd, "44.100 kHz, 16 Bit, Stereo", 2, 1e300, 176400,
         &cdData, 352800},
        {"one and a half seconds at 8 kHz", phone, "8.000 kHz, 16 Bit, Mono", 0, 1.5, 24000,
         &phoneData, 0},
        {"resampled to 8 kHz mono", cd, "8.000 kHz, 16 Bit, Mono", 0.5, 1.5, 24000, nullptr, 0},
        {"resampled to 48 kHz", phone, "48.000 kHz, 16 Bit, Mono", 1, 0.25, 24000, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunWindow(c.source, "PCM", c.format, c.start, c.length);
        EXPECT_EQ(run.endings, std::vector<std::string>{"Done"});
        EXPECT_EQ(run.data.size(), c.bytes);
        if (c.same != nullptr) {
            EXPECT_EQ(run.data, Slice(*c.same, c.from, c.bytes));
        }
    }
}

// A source whose blocks hold many frames is decoded from its start, so the window still begins
// at its exact frame: the same samples as the whole file's decode from there.
TEST(ExactWindow, ABlockCodedSourceStartsAtItsExactFrame) {
    const auto source = test::Fixture("ima_ffmpeg_mono_11025.wav");
    const auto whole = RunWindow(source, "PCM", "11.025 kHz, 16 Bit, Mono", 0, 0);
    // 0.5 s is 5512.5 frames: the nearest frame is 5513, and so is the length.
    const auto window = RunWindow(source, "PCM", "11.025 kHz, 16 Bit, Mono", 0.5, 0.5);
    EXPECT_EQ(window.endings, std::vector<std::string>{"Done"});
    ASSERT_EQ(window.data.size(), 5513u * 2);
    EXPECT_EQ(window.data, Slice(whole.data, 5513 * 2, 5513 * 2));
}

// A block codec's output ends with its last block filled: the window's frames, rounded up to
// whole blocks.
TEST(ExactWindow, ABlockCodecsOutputEndsWithAWholeBlock) {
    TempDir dir;
    const auto source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(22050, 1, 16, 3));
    const auto run = RunWindow(source, "IMA ADPCM", "22.050 kHz, 4 Bit, Mono", 0.25, 1);
    EXPECT_EQ(run.endings, std::vector<std::string>{"Done"});
    const uint16_t blockAlign = ReadLE16(run.record, 12);
    const uint16_t framesPerBlock = ReadLE16(run.record, 18);
    ASSERT_GT(framesPerBlock, 0);
    const std::size_t blocks = (22050 + framesPerBlock - 1) / framesPerBlock;
    EXPECT_EQ(run.data.size(), blocks * blockAlign);
}

TEST(ExactWindow, ProgressCountsTheWindowAndEndsWithOneHundred) {
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(16000, 1, 8, 60));
    const auto run = RunWindow(dir.File("in.wav"), "PCM", "16.000 kHz, 8 Bit, Mono", 30, 10);
    const auto& events = run.events;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.back(), "Done");
    EXPECT_EQ(events[events.size() - 2], "Progress 100");
    // Half a second a block: 5, 10, ... 95 percent, none before the window's start.
    EXPECT_EQ(events.front(), "Progress 5");
    EXPECT_EQ(std::ranges::count_if(events,
                                    [](const std::string& e) { return e.starts_with("Progress"); }),
              20);
    EXPECT_EQ(run.data.size(), 160000u);
}

TEST(ExactWindow, BadValuesAreRefusedAndWholeSecondsTakeOver) {
    cSonabrix control;
    control.Init();
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const auto& [start, length] : {std::pair{-0.5, 1.0}, std::pair{0.0, -1.0},
                                        std::pair{kNan, 1.0}, std::pair{0.0, kInfinity}}) {
        SCOPED_TRACE(std::to_string(start) + " " + std::to_string(length));
        try {
            control.ConvertWindow(start, length);
            ADD_FAILURE() << "accepted";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    // The whole-second window set after the exact one counts instead: here, the whole file.
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(8000, 1, 16, 2));
    RecordingSink sink;
    control.Advise(sink);
    control.SetFormat("PCM", "8.000 kHz, 16 Bit, Mono");
    control.SourceFile(dir.File("in.wav"));
    control.Destination(dir.File("out.wav"));
    control.ConvertWindow(1, 0.5);
    control.ConvertStartFromSec(0);
    ASSERT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(dir.File("in.wav")));
}

} // namespace
} // namespace sonabrix

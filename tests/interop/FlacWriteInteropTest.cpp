// FLAC files our writer makes, read by the reference decoder (flac -d, flac -t), by ffmpeg and
// by metaflac: the source's samples bit for bit at every depth, channel count, odd rates and the
// levels, with STREAMINFO's length and MD5 and the tags. One line a case.
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "TestSupport.h"
#include "encoders/flac/EncFLAC.h"

namespace sonabrix {
namespace {

struct Outcome : cSonabrixEvents {
    std::vector<std::string> errors;
    bool done = false;
    bool aborted = false;
    std::function<void()> onProgress;
    void Progress(int32_t) override {
        if (onProgress) {
            onProgress();
        }
    }
    void Done() override { done = true; }
    void Aborted() override { aborted = true; }
    void Error(int32_t, const std::string& description) override { errors.push_back(description); }
};

// Converts `from` into `to` with the control; the events it raised.
Outcome Convert(const std::string& from, const std::string& to,
                const ContainerSettings& settings = {},
                const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    Outcome outcome;
    cSonabrix control;
    const uint32_t cookie = control.Advise(outcome);
    control.Init();
    control.WriterSettings(settings);
    for (const auto& [id, value] : fields) {
        control.SetInfoField(id, value);
    }
    control.SourceFile(from);
    control.Destination(to);
    control.ConvertX();
    control.Unadvise(cookie);
    return outcome;
}

bool HaveTools() {
    return test::RunCommand("command -v flac && command -v metaflac && command -v ffmpeg && "
                            "command -v sox")
               .status == 0;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

constexpr const char* kNeedsTools =
    "needs flac, metaflac, ffmpeg and sox (scripts/install-deps installs them)";

// A WAV file of sox's: `synth` is what its synth effect makes, of `seconds`.
void MakeWav(const std::string& path, int rate, int channels, int bits, double seconds,
             const std::string& synth = "sine 440") {
    ASSERT_EQ(test::RunCommand("sox -R -D -n -r " + std::to_string(rate) + " -c " +
                               std::to_string(channels) + " -b " + std::to_string(bits) + " " +
                               Quoted(path) + " synth " + std::to_string(seconds) + " " + synth)
                  .status,
              0);
}

struct Case {
    const char* name;
    int rate;
    int channels;
    int bits;
    int level;
    // ffmpeg 5's decoder stops at 24 bits: of flac's own 32-bit files it gives nothing too.
    bool ffmpegReads = true;
};

const Case kCases[] = {
    {"8-bit mono 8 kHz, level 0", 8000, 1, 8, 0},
    {"16-bit stereo 44.1 kHz, level 5", 44100, 2, 16, 5},
    {"24-bit stereo 96 kHz, level 8", 96000, 2, 24, 8},
    {"32-bit mono 48 kHz, level 5", 48000, 1, 32, 5, false},
    {"16-bit 6 channels 48 kHz, level 5", 48000, 6, 16, 5},
    {"24-bit 8 channels 44.1 kHz, level 0", 44100, 8, 24, 0},
    {"16-bit stereo at an odd rate 22222 Hz, level 8", 22222, 2, 16, 8},
    {"24-bit mono 192 kHz, level 5", 192000, 1, 24, 5},
};

TEST(FlacWriteInterop, ReferenceDecodersGiveTheSourceBitForBit) {
    if (!HaveTools()) {
        GTEST_SKIP() << kNeedsTools;
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const auto wav = dir.File("in.wav");
        const auto flac = dir.File("out.flac");
        const auto back = dir.File("back.wav");
        // An odd length: the last FLAC block is a short one.
        constexpr double kSeconds = 1.37;
        MakeWav(wav, c.rate, c.channels, c.bits, kSeconds, "sine 200-6000 pinknoise gain -3");
        ContainerSettings settings;
        settings.flacLevel = c.level;
        const Outcome outcome = Convert(wav, flac, settings);
        ASSERT_TRUE(outcome.done) << (outcome.errors.empty() ? "" : outcome.errors.front());
        EXPECT_EQ(test::RunCommand("flac -t -s " + Quoted(flac)).status, 0);
        ASSERT_EQ(test::RunCommand("flac -d -s -f -o " + Quoted(back) + " " + Quoted(flac)).status,
                  0);
        const auto raw = [](const std::string& path) {
            return test::CommandOutput("sox -R -D " + Quoted(path) + " -t raw -e signed -");
        };
        const std::string source = raw(wav);
        ASSERT_FALSE(source.empty());
        EXPECT_TRUE(raw(back) == source) << "flac -d gives other samples";
        const auto ffmpeg = [](const std::string& path) {
            return test::CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(path) +
                                       " -f s32le -");
        };
        if (c.ffmpegReads) {
            EXPECT_TRUE(ffmpeg(flac) == ffmpeg(wav)) << "ffmpeg gives other samples";
        }
        const auto frames = std::llround(kSeconds * c.rate);
        EXPECT_EQ(test::CommandOutput("metaflac --show-total-samples " + Quoted(flac)),
                  std::to_string(frames) + "\n");
        EXPECT_EQ(test::CommandOutput("metaflac --show-bps --show-channels --show-sample-rate " +
                                      Quoted(flac)),
                  std::to_string(c.bits) + "\n" + std::to_string(c.channels) + "\n" +
                      std::to_string(c.rate) + "\n");
        EXPECT_NE(test::CommandOutput("metaflac --show-md5sum " + Quoted(flac)),
                  std::string(32, '0') + "\n");
        EXPECT_NE(test::CommandOutput("metaflac --list --block-type=SEEKTABLE " + Quoted(flac)),
                  "");
    }
}

TEST(FlacWriteInterop, InfoFieldsBecomeVorbisComments) {
    if (!HaveTools()) {
        GTEST_SKIP() << kNeedsTools;
    }
    const test::TempDir dir;
    const auto wav = dir.File("in.wav");
    const auto flac = dir.File("out.flac");
    MakeWav(wav, 44100, 2, 16, 0.5);
    const Outcome outcome = Convert(wav, flac, {},
                                    {{"INAM", "Ma vie \xC3\xA0 deux"},
                                     {"IART", "The Artist"},
                                     {"IPRD", "An Album"},
                                     {"ICRD", "2024-05-01"},
                                     {"ITRK", "7"},
                                     {"IGNR", "Jazz"},
                                     {"ICMT", "caf\xE9"}, // Latin-1, as older editors store it
                                     {"ICOP", "(c) Someone"}});
    ASSERT_TRUE(outcome.done);
    const std::string tags = test::CommandOutput("metaflac --export-tags-to=- " + Quoted(flac));
    for (const char* line :
         {"TITLE=Ma vie \xC3\xA0 deux", "ARTIST=The Artist", "ALBUM=An Album", "DATE=2024-05-01",
          "TRACKNUMBER=7", "GENRE=Jazz", "COMMENT=caf\xC3\xA9", "COPYRIGHT=(c) Someone"}) {
        EXPECT_NE(tags.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << tags;
    }
    const std::string probed = test::CommandOutput(
        "ffprobe -v error -show_entries format_tags=title,artist,album -of default=nw=1 " +
        Quoted(flac));
    EXPECT_NE(probed.find("TAG:TITLE=Ma vie \xC3\xA0 deux"), std::string::npos) << probed;
    EXPECT_NE(probed.find("TAG:ARTIST=The Artist"), std::string::npos) << probed;
}

TEST(FlacWriteInterop, WhatFlacCannotHoldIsRefusedAndTheDestinationKept) {
    if (!HaveTools()) {
        GTEST_SKIP() << kNeedsTools;
    }
    const test::TempDir dir;
    const auto nine = dir.File("nine.wav");
    const auto flac = dir.File("out.flac");
    MakeWav(nine, 48000, 9, 16, 0.2);
    test::WriteFile(flac, std::vector<uint8_t>{'o', 'l', 'd'});
    const Outcome outcome = Convert(nine, flac);
    EXPECT_FALSE(outcome.done);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_NE(outcome.errors[0].find("FLAC holds 1 to 8 channels, not 9"), std::string::npos)
        << outcome.errors[0];
    EXPECT_EQ(test::ReadFile(flac), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(FlacWriter, AMissingLibraryIsAClearRefusal) {
    const test::TempDir dir;
    const auto flac = dir.File("out.flac");
    EncFLAC writer(FlacLibraryRef{nullptr, "libFLAC.so.12 could not be loaded (test)"});
    int32_t chunk = 0;
    EXPECT_EQ(writer.Init(flac, 44100, 2, 16, chunk), WriterStatus::NoConversion);
    EXPECT_EQ(writer.InitFailure(), "libFLAC.so.12 could not be loaded (test)");
    EXPECT_EQ(writer.Fault(), OutputFault::None);
    EXPECT_FALSE(std::filesystem::exists(flac));
    EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
}

TEST(FlacWriter, ACancelledRunLeavesAnExistingDestinationAsItWas) {
    if (!HaveTools()) {
        GTEST_SKIP() << kNeedsTools;
    }
    const test::TempDir dir;
    const auto wav = dir.File("in.wav");
    const auto flac = dir.File("out.flac");
    MakeWav(wav, 44100, 2, 16, 30);
    test::WriteFile(flac, std::vector<uint8_t>{'o', 'l', 'd'});
    Outcome outcome;
    cSonabrix control;
    outcome.onProgress = [&control] { control.Cancel(); };
    const uint32_t cookie = control.Advise(outcome);
    control.Init();
    control.SourceFile(wav);
    control.Destination(flac);
    control.ConvertX();
    control.Unadvise(cookie);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(test::ReadFile(flac), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

} // namespace
} // namespace sonabrix

// FLAC files our writer makes, read by the reference decoder (flac -d, flac -t), by ffmpeg and
// by metaflac: the source's samples bit for bit at every depth, channel count, odd rates and the
// levels, with STREAMINFO's length and MD5 and the tags. One line a case.
#include <algorithm>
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

// The sink collects what a run reports, so a test can look at it after ConvertX. Errors are kept
// in a list rather than as the last one, which lets a test require that exactly one was raised.
struct Outcome : cSonabrixEvents {
    std::vector<std::string> errors;
    bool done = false;
    bool aborted = false;
    // Optional hook run on each progress event, while ConvertX is still working. An empty
    // std::function throws when called, so Progress tests it first.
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
    // The outcome is declared before the control, so it outlives the control that holds it as a
    // sink. It is read as soon as ConvertX returns, so the run's events have to have been raised
    // by then.
    Outcome outcome;
    cSonabrix control;
    const uint32_t cookie = control.Advise(outcome);
    control.Init();
    control.WriterSettings(settings);
    // The fields are set after Init and before ConvertX, one call for each pair. With none given,
    // the run carries only what the source holds.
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
    // The commands are joined with &&, so the status is 0 only when all four tools are found; one
    // missing tool is enough to skip the fixture's tests.
    return test::RunCommand("command -v flac && command -v metaflac && command -v ffmpeg && "
                            "command -v sox")
               .status == 0;
}

std::string Quoted(const std::string& path) {
    // Single quotes keep the shell from splitting or expanding the path. The path must not hold a
    // single quote itself.
    return "'" + path + "'";
}

constexpr const char* kNeedsTools =
    "needs flac, metaflac, ffmpeg and sox (scripts/install-deps installs them)";

// A WAV file of sox's: `synth` is what its synth effect makes, of `seconds`.
void MakeWav(const std::string& path, int rate, int channels, int bits, double seconds,
             const std::string& synth = "sine 440") {
    // -R makes sox's random numbers repeat, so the pink noise is the same on every run, and -D
    // turns dither off. ASSERT_EQ needs a function returning void, and on failure it leaves only
    // this function, not the test that called it.
    ASSERT_EQ(test::RunCommand("sox -R -D -n -r " + std::to_string(rate) + " -c " +
                               std::to_string(channels) + " -b " + std::to_string(bits) + " " +
                               Quoted(path) + " synth " + std::to_string(seconds) + " " + synth)
                  .status,
              0);
}

// Each test's folder and files, where the tools are installed.
class FlacWriteInterop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTools()) {
            // A skip raised in SetUp also keeps the test's body from running.
            GTEST_SKIP() << kNeedsTools;
        }
    }
    // Members are initialised in the order they are declared, so dir must stay ahead of the three
    // paths built from it.
    const test::TempDir dir;
    const std::string wav = dir.File("in.wav");
    const std::string flac = dir.File("out.flac");
    const std::string back = dir.File("back.wav");
};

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

TEST_F(FlacWriteInterop, ReferenceDecodersGiveTheSourceBitForBit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // An odd length: the last FLAC block is a short one.
        constexpr double kSeconds = 1.37;
        // A sweep with pink noise gives the encoder both predictable and noisy content, and the
        // gain of -3 dB leaves headroom. The same three paths are reused by every case, so each
        // run writes over the files of the one before.
        MakeWav(wav, c.rate, c.channels, c.bits, kSeconds, "sine 200-6000 pinknoise gain -3");
        ContainerSettings settings;
        settings.flacLevel = c.level;
        const Outcome outcome = Convert(wav, flac, settings);
        ASSERT_TRUE(outcome.done) << (outcome.errors.empty() ? "" : outcome.errors.front());
        EXPECT_EQ(test::RunCommand("flac -t -s " + Quoted(flac)).status, 0);
        ASSERT_EQ(test::RunCommand("flac -d -s -f -o " + Quoted(back) + " " + Quoted(flac)).status,
                  0);
        // Both files are reduced to headerless samples, so differences between the two WAV headers
        // don't count.
        const auto raw = [](const std::string& path) {
            return test::CommandOutput("sox -R -D " + Quoted(path) + " -t raw -e signed -");
        };
        const std::string source = raw(wav);
        // If sox failed on both files, two empty strings would compare equal; this stops the test
        // from passing that way.
        ASSERT_FALSE(source.empty());
        EXPECT_TRUE(raw(back) == source) << "flac -d gives other samples";
        // Both sides are widened to 32 bits, so one comparison serves each depth that ffmpeg
        // reads.
        const auto ffmpeg = [](const std::string& path) {
            return test::CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(path) +
                                       " -f s32le -");
        };
        if (c.ffmpegReads) {
            EXPECT_TRUE(ffmpeg(flac) == ffmpeg(wav)) << "ffmpeg gives other samples";
        }
        // Rounded, as the product need not be whole: 1.37 s at 22222 Hz is 30444.14, so 30444
        // frames, and at 44100 Hz it is 60417.
        const auto frames = std::llround(kSeconds * c.rate);
        EXPECT_EQ(test::CommandOutput("metaflac --show-total-samples " + Quoted(flac)),
                  std::to_string(frames) + "\n");
        // metaflac answers in the order of its options, one value a line: "16", "2", "44100" for
        // the second case.
        EXPECT_EQ(test::CommandOutput("metaflac --show-bps --show-channels --show-sample-rate " +
                                      Quoted(flac)),
                  std::to_string(c.bits) + "\n" + std::to_string(c.channels) + "\n" +
                      std::to_string(c.rate) + "\n");
        // In STREAMINFO an MD5 of all zeros means that none was computed, so any other value shows
        // the writer filled it in.
        EXPECT_NE(test::CommandOutput("metaflac --show-md5sum " + Quoted(flac)),
                  std::string(32, '0') + "\n");
        EXPECT_NE(test::CommandOutput("metaflac --list --block-type=SEEKTABLE " + Quoted(flac)),
                  "");
    }
}

// Overwrites four bytes in place, lowest first: 3 becomes 03 00 00 00. The vector must already
// reach at + 4.
void PutLE32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

std::vector<uint8_t> Chunk(const std::string& id, const std::string& body) {
    std::vector<uint8_t> chunk(id.begin(), id.end());
    // With an id of four characters, this adds four zero bytes as room for the size, which the
    // next call fills.
    chunk.resize(8);
    PutLE32(chunk, 4, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets, so an odd body gets a pad byte that the size field leaves
    // out. "xyz" under "abcd" takes 8 + 3 + 1 = 12 bytes, while its size says 3.
    if (body.size() % 2 != 0) {
        chunk.push_back(0);
    }
    return chunk;
}

// sox's file with a LIST INFO chunk before its data and a chunk of odd size after them.
void AddChunks(const std::string& path) {
    std::vector<uint8_t> bytes = test::ReadFile(path);
    const auto data =
        std::search(bytes.begin(), bytes.end(), std::begin("data"), std::begin("data") + 4);
    ASSERT_NE(data, bytes.end());
    // The length 14 is given because the literal holds zero bytes, at which the plain constructor
    // would stop: 4 for the id, 4 for the size and 6 for "Hello" with its terminator.
    const auto list = Chunk("LIST", std::string("INFO") + std::string("INAM\6\0\0\0Hello\0", 14));
    bytes.insert(data, list.begin(), list.end());
    const auto odd = Chunk("abcd", "xyz");
    bytes.insert(bytes.end(), odd.begin(), odd.end());
    // The RIFF size leaves out the first 8 bytes of the file. It is set last, once the 26 bytes of
    // LIST and the 12 of the odd chunk are in.
    PutLE32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    test::WriteFile(path, bytes);
}

TEST_F(FlacWriteInterop, FlacGivesBackTheWavFileByteForByteWithItsForeignMetadata) {
    struct File {
        const char* name;
        int rate;
        int channels;
        int bits;
        bool moreChunks;
    };
    const File files[] = {
        {"16-bit stereo with LIST INFO and a chunk after the data", 44100, 2, 16, true},
        {"8-bit mono", 8000, 1, 8, false},
        {"24-bit extensible with a fact chunk", 48000, 2, 24, true},
        {"32-bit mono", 44100, 1, 32, false},
        {"16-bit 6 channels, sox's speaker layout", 48000, 6, 16, false},
        {"24-bit 8 channels", 44100, 8, 24, false},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        MakeWav(wav, f.rate, f.channels, f.bits, 0.6, "sine 300 pinknoise gain -6");
        if (f.moreChunks) {
            AddChunks(wav);
        }
        ASSERT_TRUE(Convert(wav, flac).done);
        ASSERT_EQ(test::RunCommand("flac -d -s -f --keep-foreign-metadata -o " + Quoted(back) +
                                   " " + Quoted(flac) + " 2>/dev/null")
                      .status,
                  0);
        // Whole files are compared here, not samples, so the header, the extra chunks, their order
        // and their padding must all come back.
        EXPECT_TRUE(test::ReadFile(back) == test::ReadFile(wav)) << "flac -d gives another file";
    }
}

TEST_F(FlacWriteInterop, FieldsSetForTheRunKeepNoStaleCopyOfTheSourcesChunks) {
    MakeWav(wav, 44100, 2, 16, 0.3);
    AddChunks(wav);
    ASSERT_TRUE(Convert(wav, flac, {}, {{"INAM", "Another"}}).done);
    // The source's title is "Hello" and the run sets "Another". Chunks stored in APPLICATION
    // blocks would bring the old title back on restoring, so no such block may be there.
    EXPECT_EQ(test::CommandOutput("metaflac --list --block-type=APPLICATION " + Quoted(flac)), "");
    EXPECT_NE(
        test::CommandOutput("metaflac --export-tags-to=- " + Quoted(flac)).find("TITLE=Another"),
        std::string::npos);
}

TEST_F(FlacWriteInterop, InfoFieldsBecomeVorbisComments) {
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
        // The newline added to each line makes the value match to its end, so that TRACKNUMBER=7
        // is not found in TRACKNUMBER=70. The lone byte E9 must arrive as C3 A9, while the title,
        // already UTF-8, must stay unchanged.
        EXPECT_NE(tags.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << tags;
    }
    const std::string probed = test::CommandOutput(
        "ffprobe -v error -show_entries format_tags=title,artist,album -of default=nw=1 " +
        Quoted(flac));
    EXPECT_NE(probed.find("TAG:TITLE=Ma vie \xC3\xA0 deux"), std::string::npos) << probed;
    EXPECT_NE(probed.find("TAG:ARTIST=The Artist"), std::string::npos) << probed;
}

TEST_F(FlacWriteInterop, WhatFlacCannotHoldIsRefusedAndTheDestinationKept) {
    const auto nine = dir.File("nine.wav");
    MakeWav(nine, 48000, 9, 16, 0.2);
    // Known bytes stand at the destination beforehand, so the last check can tell whether the
    // refused run touched it.
    test::WriteFile(flac, std::vector<uint8_t>{'o', 'l', 'd'});
    const Outcome outcome = Convert(nine, flac);
    EXPECT_FALSE(outcome.done);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_NE(outcome.errors[0].find("FLAC holds 1 to 8 channels, not 9"), std::string::npos)
        << outcome.errors[0];
    EXPECT_EQ(test::ReadFile(flac), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// Uses no fixture, as it needs none of the tools: the writer is handed a null library with a
// reason. Init must pass that reason on word for word, report no output fault and create no file,
// and DeInit must still succeed after the failed Init.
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

TEST_F(FlacWriteInterop, ACancelledRunLeavesAnExistingDestinationAsItWas) {
    // Thirty seconds of audio, so that progress is reported while there is still work left to
    // cancel.
    MakeWav(wav, 44100, 2, 16, 30);
    test::WriteFile(flac, std::vector<uint8_t>{'o', 'l', 'd'});
    Outcome outcome;
    cSonabrix control;
    // Cancel is called from inside the progress event, on the control that is converting. The hook
    // needs the control itself, so this test makes its own rather than calling Convert.
    outcome.onProgress = [&control] { control.Cancel(); };
    const uint32_t cookie = control.Advise(outcome);
    control.Init();
    control.SourceFile(wav);
    control.Destination(flac);
    control.ConvertX();
    control.Unadvise(cookie);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(test::ReadFile(flac), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Only in.wav and out.flac may remain; a partial output left behind would make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

} // namespace
} // namespace sonabrix

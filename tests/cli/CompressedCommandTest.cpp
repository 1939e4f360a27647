// The command line on FLAC, Ogg Vorbis and Opus sources, one row a case, on files the reference
// encoders make once for the suite: info, convert, the window, the shape options, tags carried
// into the WAV file, and damaged files.
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "CodedFiles.h"
#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using Args = std::vector<std::string>;

// Encoding is slow, so the source files are made once in a folder that all tests of the suite
// share. The tests only read from it and write to folders of their own; a test that changed a
// shared file would upset those after it.
class CompressedCommand : public ::testing::Test {
protected:
    // The order matters: the WAV files come first because the encoders read them, and song.flac
    // must exist before it is cut, copied and joined to a tag.
    static void SetUpTestSuite() {
        // Checked before anything is made. When a tool is missing, folder_ stays null, and SetUp
        // keeps the tests from using it.
        missing_ = test::MissingTool({"sox", "flac", "oggenc", "opusenc", "ffprobe"});
        if (!missing_.empty()) {
            return;
        }
        folder_ = std::make_unique<test::TempDir>();
        const auto& d = *folder_;
        // Begins with a space because it is appended to the flac command. The info row expects
        // these three back as INAM, IART and ICRD.
        const std::string tags = " -T TITLE=Song -T ARTIST=Band -T DATE=2026";
        // Three seconds at 44100 Hz are the 132300 frames the rows expect. Opus decodes at 48000
        // Hz, so the same signal counts 144000 frames there.
        ASSERT_TRUE(test::MakeSignal(d, "src.wav", 44100, 2, 16, 3));
        ASSERT_TRUE(test::MakeSignal(d, "hires.wav", 96000, 2, 24, 1));
        ASSERT_TRUE(test::RunIn(d, "flac -s src.wav -o song.flac" + tags));
        ASSERT_TRUE(test::RunIn(d, "flac -s hires.wav -o hires.flac"));
        ASSERT_TRUE(test::RunIn(d, "oggenc -Q src.wav -o song.ogg -t Song -a Band"));
        ASSERT_TRUE(test::RunIn(d, "opusenc --quiet --title Song src.wav song.opus"));
        // Keeps the start of the file, whose header still states the full three seconds, so the
        // decoder meets the end too early. The cut must stay shorter than song.flac, or there
        // would be nothing to warn about.
        ASSERT_TRUE(test::RunIn(d, "head -c 100000 song.flac > cut.flac"));
        ASSERT_TRUE(test::RunIn(d, "echo not a recording > notes.flac"));
        // A FLAC file's name says nothing: its content is what is read.
        ASSERT_TRUE(test::RunIn(d, "cp song.flac take"));
        // An ID3v2 tag of 20 bytes of padding before the stream, as some taggers leave one.
        ASSERT_TRUE(test::RunIn(
            d, "{ printf 'ID3\\004\\0\\0\\0\\0\\0\\024'; head -c 20 /dev/zero; cat song.flac; } "
               "> id3.flac"));
    }
    // Also runs when a tool was missing; resetting a null pointer does nothing.
    static void TearDownTestSuite() { folder_.reset(); }

    // A skip here keeps the test body from running, which matters because File would dereference a
    // null folder_.
    void SetUp() override {
        if (!missing_.empty()) {
            GTEST_SKIP() << missing_ << " is not installed";
        }
    }

    // Needs the folder made by SetUpTestSuite, so call it only from a test that was not skipped.
    static std::string File(const std::string& name) { return folder_->File(name); }

    static inline std::string missing_;
    static inline std::unique_ptr<test::TempDir> folder_;
};

// This name, like Case and kCases, is also used in CommandTableTest.cpp. The unnamed namespace
// keeps them apart when both are linked into one program.
std::string Probe(const std::string& path, const std::string& entries) {
    return test::RunCommand("ffprobe -v error -select_streams a:0 -show_entries stream=" + entries +
                            " -of csv=p=0 '" + path + "'")
        .out;
}

struct Case {
    const char* name;
    // "%" counts only as the first character, and "$OUT" only as the whole argument.
    Args args; // "%NAME" is the suite's file NAME, "$OUT" the case's out.wav
    int status;
    // ffprobe's codec_name,sample_rate,channels of out.wav; empty: no out.wav is made.
    std::string stream;
    // Searched for exactly as written; placeholders are not expanded here.
    std::vector<std::string> words = {}; // printed on standard error or output
    std::optional<int64_t> frames = std::nullopt;
};

// The frame counts follow from the window: from 2.5 s to the end at 3 s is half a second, 22050
// frames at 44100 Hz. The cut file has no count, since how much audio fits in its bytes depends on
// the encoder.
const Case kCases[] = {
    {"info of a FLAC file",
     {"info", "%song.flac"},
     0,
     "",
     {"sample_rate: 44100", "bits_per_sample: 16", "frames: 132300", "duration_ms: 3000",
      "tag_name: FLAC", "info INAM (Title): Song", "info IART (Artist): Band",
      "info ICRD (Creation date): 2026"}},
    {"info of a FLAC file by its content, whatever its name",
     {"info", "%take"},
     0,
     "",
     {"tag_name: FLAC", "frames: 132300"}},
    {"a FLAC file after an ID3v2 tag, decoded whole",
     {"convert", "%id3.flac", "$OUT"},
     0,
     "pcm_s16le,44100,2",
     {},
     132300},
    {"info of an Ogg Vorbis file",
     {"info", "%song.ogg"},
     0,
     "",
     {"sample_rate: 44100", "bits_per_sample: 32", "frames: 132300", "tag_name: Vorbis",
      "info INAM (Title): Song"}},
    {"info of an Opus file",
     {"info", "%song.opus"},
     0,
     "",
     {"sample_rate: 48000", "frames: 144000", "tag_name: Opus",
      "note: the Opus stream was made from 44100 Hz audio; it decodes at 48000 Hz"}},
    {"FLAC to WAV keeps the shape",
     {"convert", "%song.flac", "$OUT"},
     0,
     "pcm_s16le,44100,2",
     {},
     132300},
    {"24-bit FLAC to WAV keeps its bits",
     {"convert", "%hires.flac", "$OUT"},
     0,
     "pcm_s24le,96000,2",
     {},
     96000},
    {"Vorbis to WAV: float at its rate",
     {"convert", "%song.ogg", "$OUT"},
     0,
     "pcm_f32le,44100,2",
     {},
     132300},
    {"Opus to WAV: float at 48 kHz, its frames to the sample",
     {"convert", "%song.opus", "$OUT"},
     0,
     "pcm_f32le,48000,2",
     {},
     144000},
    {"a window of a FLAC file",
     {"convert", "%song.flac", "$OUT", "--start", "1", "--length", "0.5"},
     0,
     "pcm_s16le,44100,2",
     {},
     22050},
    {"a window of an Opus file",
     {"convert", "%song.opus", "$OUT", "--start", "0.25", "--length", "1"},
     0,
     "pcm_f32le,48000,2",
     {},
     48000},
    {"a window of a Vorbis file to 16 bits",
     {"convert", "%song.ogg", "$OUT", "--start", "2.5", "--bits", "16"},
     0,
     "pcm_s16le,44100,2",
     {},
     22050},
    {"FLAC resampled and mixed down",
     {"convert", "%song.flac", "$OUT", "--rate", "22050", "--channels", "1"},
     0,
     "pcm_s16le,22050,1"},
    {"Opus to 44.1 kHz 16-bit",
     {"convert", "%song.opus", "$OUT", "--rate", "44100", "--bits", "16"},
     0,
     "pcm_s16le,44100,2"},
    {"a cut FLAC file: what it holds, and a warning",
     {"convert", "%cut.flac", "$OUT"},
     0,
     "pcm_s16le,44100,2",
     {"warning: the FLAC stream ends after", "of the 3.000 s its header states"}},
    {"a text file named .flac",
     {"convert", "%notes.flac", "$OUT"},
     1,
     "",
     {"error 1: Format not supported", "nor a FLAC, Ogg Vorbis or Opus stream"}},
    {"a window past the end of a FLAC file",
     {"convert", "%song.flac", "$OUT", "--start", "4"},
     1,
     ""},
};

TEST_F(CompressedCommand, EveryCase) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        Args args;
        for (const auto& a : c.args) {
            // Anything that is neither placeholder, such as an option or its value, passes
            // unchanged.
            args.push_back(a.starts_with("%") ? File(a.substr(1)) : a == "$OUT" ? out : a);
        }
        const auto run = test::RunSonabrix(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const auto& word : c.words) {
            EXPECT_NE((run.err + run.out).find(word), std::string::npos)
                << "\"" << word << "\" is not in:\n"
                << run.err << run.out;
        }
        // Covers both the rows that fail and the info rows, which succeed without writing a file.
        if (c.stream.empty()) {
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        EXPECT_EQ(Probe(out, "codec_name,sample_rate,channels"), c.stream + "\n");
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        if (c.frames) {
            EXPECT_EQ(Probe(out, "duration_ts"), std::to_string(*c.frames) + "\n");
        }
    }
}

// The conversion is the reference decoder's to the bit, and its tags are LIST INFO fields
// other tools read.
TEST_F(CompressedCommand, FlacToWavIsFlacsDecodeWithItsTags) {
    test::TempDir dir;
    const auto out = dir.File("out.wav");
    const auto run = test::RunSonabrix({"convert", File("song.flac"), out});
    // Stops the test here, as everything below reads this file.
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(test::RunIn(dir, "flac -s -d '" + File("song.flac") + "' -o ref.wav"));
    // Only the audio data is compared, because the converted file also carries tags. Comparing
    // inside EXPECT_TRUE keeps a mismatch from printing the bytes.
    EXPECT_TRUE(test::DataOf(out) == test::DataOf(dir.File("ref.wav")));
    const auto tags = test::FfprobeTags(out);
    // A missing tag makes at() throw, which also fails the test.
    EXPECT_EQ(tags.at("title"), "Song");
    EXPECT_EQ(tags.at("artist"), "Band");
    EXPECT_EQ(tags.at("date"), "2026");
    // A window starts on its frame.
    const auto window = dir.File("window.wav");
    ASSERT_EQ(test::RunSonabrix(
                  {"convert", File("song.flac"), window, "--start", "1.25", "--length", "0.5"})
                  .status,
              0);
    const auto whole = test::DataOf(out);
    const auto part = test::DataOf(window);
    // 1.25 s at 44100 Hz is frame 55125, and a frame of two 16-bit channels takes 4 bytes, so the
    // window starts at byte 220500 of the whole.
    const std::size_t at = 55125 * 4;
    // Must come before the comparison, which runs over the length of part: an empty part would
    // match anything, and too long a one would read past the end of whole.
    ASSERT_EQ(part.size(), 22050u * 4);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + static_cast<long>(at)));
}

} // namespace
} // namespace sonabrix

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;
using Args = std::vector<std::string>;

const json kHundred = {{"event", "Progress"}, {"percent", 100}};
const json kDone = {{"event", "Done"}};

Args Convert(const std::string& source, const std::string& destination, const Args& options) {
    Args args = {"convert", source, destination};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

TEST(ConvertCommand, EventsOfAWholeRunAndTheCopiedData) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    const auto run = RunSonabrix(Convert(source, dir.File("out.wav"), {"--events"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto events = run.OutJsonLines();
    ASSERT_GE(events.size(), 2u) << run.out;
    EXPECT_EQ(events.back(), kDone);
    EXPECT_EQ(events[events.size() - 2], kHundred);
    int last = -1;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i]["event"], "Progress") << events[i];
        const int percent = events[i]["percent"].get<int>();
        EXPECT_GE(percent, last);
        EXPECT_LE(percent, 100);
        last = percent;
    }
    EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(source));
    EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
}

TEST(ConvertCommand, SilentOnANonTerminal) {
    for (const Args& options : {Args{}, Args{"--quiet"}}) {
        SCOPED_TRACE(options.size());
        test::TempDir dir;
        const auto run = RunSonabrix(
            Convert(test::Fixture("pcm_s16_mono_8000.wav"), dir.File("out.wav"), options));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
    }
}

TEST(ConvertCommand, AWindowEndsAfterTheBlockThatPassesIt) {
    test::TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 3));
    const auto run = RunSonabrix(Convert(dir.File("in.wav"), dir.File("out.wav"),
                                         {"--start", "0", "--length", "1", "--events"}));
    EXPECT_EQ(run.status, 0) << run.err;
    const auto events = run.OutJsonLines();
    ASSERT_GE(events.size(), 3u) << run.out;
    // The window's end raises Progress 100 and the end of the run another one. Blocks whose
    // progress reaches 100 before the window is passed raise 100 as well, so only the ending is
    // fixed.
    EXPECT_EQ(std::vector<json>(events.end() - 3, events.end()),
              (std::vector<json>{kHundred, kHundred, kDone}));
    EXPECT_TRUE(std::ranges::all_of(events.begin(), events.end() - 1, [](const json& e) {
        return e["event"] == "Progress";
    })) << run.out;
    // One second of audio, up to the end of the 8000-byte block that holds its last byte.
    const auto data = test::DataOf(dir.File("out.wav")).size();
    EXPECT_GE(data, 176400u);
    EXPECT_LE(data, 176400u + 8000);
}

TEST(ConvertCommand, TheChosenFormatIsWhatOtherToolsRead) {
    struct Case {
        const char* name;
        const char* fixture;
        Args options;
        test::SoxiFormat expected;
    };
    const Case cases[] = {
        {"the default", "pcm_s16_mono_8000.wav", {}, {44100, 2, 16}},
        {"tag and format",
         "pcm_s16_stereo_44100.wav",
         {"--tag", "PCM", "--format", "16.000 kHz, 8 Bit, Mono"},
         {16000, 1, 8}},
        {"the tag's suggestion", "pcm_s16_mono_8000.wav", {"--tag", "PCM"}, {8000, 1, 16}},
        {"substrings, the last match wins",
         "pcm_s16_stereo_11025.wav",
         {"--tag", "PC", "--format", "8 Bit, Mono"},
         {192000, 1, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        const auto run = RunSonabrix(Convert(test::Fixture(c.fixture), out, c.options));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(test::ReadWithSoxi(out), c.expected);
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
    }
}

TEST(ConvertCommand, NamesThatMatchNothingWriteNothing) {
    struct Case {
        Args options;
        std::string message;
    };
    const Case cases[] = {
        {{"--tag", "No such codec"},
         R"(error 1: no installed tag matches "No such codec" (list them with: sonabrix tags))"},
        {{"--tag", "PCM", "--format", "7 Bit"},
         R"(error 1: tag "PCM" has no format matching "7 Bit" (list them with: sonabrix formats "PCM"))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        test::TempDir dir;
        const auto run = RunSonabrix(
            Convert(test::Fixture("pcm_s16_stereo_44100.wav"), dir.File("out.wav"), c.options));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.ErrLines(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
    }
}

TEST(ConvertCommand, RawOutputIsTheEncodedDataAlone) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    const auto run = RunSonabrix(Convert(source, dir.File("out.raw"), {"--raw"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadFile(dir.File("out.raw")), test::DataOf(source));
}

TEST(ConvertCommand, AFailedRunEndsWithItsError) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string source, destination;
        int number;
        std::string description;
    };
    const Case cases[] = {
        {"missing source", dir.File("missing.wav"), dir.File("out.wav"), 1,
         "Can't open source file"},
        {"destination in a missing folder", test::Fixture("pcm_s16_stereo_44100.wav"),
         dir.File("no/such/folder/out.wav"), 13, "Destination folder doesn't exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunSonabrix(Convert(c.source, c.destination, {"--events"}));
        EXPECT_EQ(run.status, 1);
        const auto errors = run.ErrLines();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "error " + std::to_string(c.number) + ": " + c.description);
        const auto events = run.OutJsonLines();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(),
                  (json{{"event", "Error"}, {"number", c.number}, {"description", c.description}}));
    }
}

// --rate, --channels and --bits reach formats no driver lists; the source fills in what is not
// given, and a format the tag cannot make is an error that writes nothing.
TEST(ConvertCommand, TheFormatByItsFields) {
    const auto source = test::Fixture("pcm_s16_stereo_11025.wav");
    const struct {
        Args options;
        int status;
        std::string stream; // ffprobe's codec,sample_rate,channels of the output
    } cases[] = {
        {{"--rate", "22222", "--channels", "1"}, 0, "pcm_s16le,22222,1"},
        {{"--rate", "12345"}, 0, "pcm_s16le,12345,2"},
        {{"--channels", "1", "--bits", "8"}, 0, "pcm_u8,11025,1"},
        {{"--tag", "IEEE Float", "--rate", "30000", "--bits", "32"}, 0, "pcm_f32le,30000,2"},
        {{"--bits", "24", "--channels", "6"}, 0, "pcm_s24le,11025,6"},
        {{"--rate", "16000", "--bits", "32", "--channels", "3"}, 0, "pcm_s32le,16000,3"},
        {{"--tag", "GSM 6.10", "--rate", "8000", "--channels", "2"}, 1, ""},
        {{"--rate", "22222", "--format", "Mono"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.back());
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        const auto run = RunSonabrix(Convert(source, out, c.options));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status != 0) {
            EXPECT_NE(run.err, "");
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        const auto probe = test::RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                                            "stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                                            out + "'");
        EXPECT_EQ(probe.out, c.stream + "\n");
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
    }
}

// --quality chooses how hard the ADPCM encoders search: each setting writes a file ffmpeg reads
// as the format, the default is what no option writes, the three differ, and a setting it does
// not know is a usage error that writes nothing.
TEST(ConvertCommand, QualityChoosesTheAdpcmSearch) {
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    for (const auto& [tag, codec] :
         {std::pair{"IMA ADPCM", "adpcm_ima_wav"}, std::pair{"Microsoft ADPCM", "adpcm_ms"}}) {
        SCOPED_TRACE(tag);
        test::TempDir dir;
        std::vector<std::vector<uint8_t>> data;
        for (const Args& quality : {Args{}, Args{"--quality", "fast"}, Args{"--quality", "default"},
                                    Args{"--quality", "best"}}) {
            const auto out = dir.File("out.wav");
            Args options = {"--tag", tag, "--format", "44.100 kHz, 4 Bit, Stereo"};
            options.insert(options.end(), quality.begin(), quality.end());
            const auto run = RunSonabrix(Convert(source, out, options));
            ASSERT_EQ(run.status, 0) << run.err;
            const auto probe = test::RunCommand(
                "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of "
                "csv=p=0 '" +
                out + "'");
            EXPECT_EQ(probe.out, std::string(codec) + "\n");
            data.push_back(test::DataOf(out));
        }
        EXPECT_EQ(data[0], data[2]);
        EXPECT_NE(data[1], data[2]);
        EXPECT_NE(data[2], data[3]);
        EXPECT_NE(data[1], data[3]);
        const auto out = dir.File("refused.wav");
        const auto run = RunSonabrix(Convert(source, out, {"--tag", tag, "--quality", "slow"}));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err, "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace sonabrix

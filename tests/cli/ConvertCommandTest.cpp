/*
 * Runs the convert command as a separate process and compares its exit status, its JSON events and
 * its standard error with the file it wrote. Convert builds the argument list that most runs
 * share, and each test then reads the output back, as raw bytes, as header fields or through
 * ffprobe and ffmpeg. Each test works in a temporary folder of its own, so what one leaves cannot
 * reach another. Where one output name is used again, the data must be read before the next run
 * replaces it.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;
using Args = std::vector<std::string>;

// The two events that close a successful run, in this order. They are kept as whole objects, so a
// comparison also fails on an added field.
const json kHundred = {{"event", "Progress"}, {"percent", 100}};
const json kDone = {{"event", "Done"}};

// Options follow the two paths, so a test can hand over an empty list for a plain conversion.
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
    // Three is the least a run can give: Format, Progress 100 and Done. The assertion also guards
    // the index size() - 2 below.
    ASSERT_GE(events.size(), 3u) << run.out;
    // First the format written, as the run reads it, then the run's events.
    EXPECT_EQ(events.front(), (json{{"event", "Format"},
                                    {"tag", "PCM"},
                                    {"alias", "pcm"},
                                    {"format", "44.100 kHz, 16 Bit, Stereo"},
                                    {"tag_number", 1},
                                    {"sample_rate", 44100},
                                    {"channels", 2},
                                    {"bits_per_sample", 16},
                                    {"bitrate", 1411200}}));
    EXPECT_EQ(events.back(), kDone);
    EXPECT_EQ(events[events.size() - 2], kHundred);
    // Starting at -1 lets a first report of 0 percent pass. Equal neighbours are allowed, a
    // falling value is not.
    int last = -1;
    // Leaves out the first event, Format, and the last, Done. With five events the loop looks at
    // indices 1 to 3, and the last of these is the Progress 100 already checked.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i]["event"], "Progress") << events[i];
        const int percent = events[i]["percent"].get<int>();
        EXPECT_GE(percent, last);
        EXPECT_LE(percent, 100);
        last = percent;
    }
    // No option changes the format, so the samples must arrive byte for byte, while the header is
    // checked apart from them.
    EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(source));
    EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
}

TEST(ConvertCommand, SilentOnANonTerminal) {
    // Standard output and standard error are captured rather than shown on a terminal, so the
    // plain run has to be as silent as the one with --quiet. The trace prints 0 or 1, the number
    // of options.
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

// The window is exact to the sample, and its run ends as a whole one does: one Progress 100,
// then Done.
TEST(ConvertCommand, AWindowEndsAtItsLastSample) {
    test::TempDir dir;
    // Three seconds leave half a second before the window and one and a half after it, so a wrong
    // start and a wrong end both show in the data.
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 3));
    const auto run = RunSonabrix(Convert(dir.File("in.wav"), dir.File("out.wav"),
                                         {"--start", "0.5", "--length", "1", "--events"}));
    EXPECT_EQ(run.status, 0) << run.err;
    const auto events = run.OutJsonLines();
    // One event more than the shortest run: at least one Progress below 100 has to come between
    // Format and the closing pair. It also keeps the iterator ranges below valid.
    ASSERT_GE(events.size(), 4u) << run.out;
    EXPECT_EQ(events.front()["event"], "Format");
    EXPECT_EQ(std::vector<json>(events.end() - 2, events.end()),
              (std::vector<json>{kHundred, kDone}));
    // Looks at what lies between Format and the last two events. Since these all stay below 100,
    // the closing Progress 100 is the single one.
    EXPECT_TRUE(std::ranges::all_of(events.begin() + 1, events.end() - 2, [](const json& e) {
        return e["event"] == "Progress" && e["percent"].get<int>() < 100;
    })) << run.out;
    const auto source = test::DataOf(dir.File("in.wav"));
    // A frame has 4 bytes, so a second takes 44100 * 4 = 176400 bytes. The start at 0.5 s is byte
    // 88200, and the window of 1 s runs from there to byte 264600.
    EXPECT_EQ(test::DataOf(dir.File("out.wav")),
              std::vector<uint8_t>(source.begin() + 88200, source.begin() + 88200 + 176400));
}

// What the first event and the summary name is what the file holds, however it was chosen.
TEST(ConvertCommand, TheFormatNamedIsTheOneWritten) {
    // The first case gives no option and keeps the source's format. The others set it by tag, by
    // tag and format string, by single values, and by a bitrate.
    const struct {
        Args options;
        std::string tag, format;
    } cases[] = {
        {{}, "PCM", "11.025 kHz, 16 Bit, Stereo"},
        {{"--tag", "ima"}, "IMA ADPCM", "11.025 kHz, 4 Bit, Stereo"},
        {{"--tag", "msadpcm", "--format", "22.050 kHz, 4 Bit, Mono"},
         "Microsoft ADPCM",
         "22.050 kHz, 4 Bit, Mono"},
        {{"--rate", "22222", "--bits", "24"}, "PCM", "22.222 kHz, 24 Bit, Stereo"},
        {{"--tag", "mp3", "--bitrate", "64"}, "MPEG Layer-3", "64 kBit/s, 11.025 kHz, Stereo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag + " " + c.format);
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        Args options = c.options;
        options.push_back("--events");
        const auto run =
            RunSonabrix(Convert(test::Fixture("pcm_s16_stereo_11025.wav"), out, options));
        // An assertion, because front() on the events of a failed run could be called on an empty
        // list.
        ASSERT_EQ(run.status, 0) << run.err;
        const auto first = run.OutJsonLines().front();
        EXPECT_EQ(first["tag"], c.tag);
        EXPECT_EQ(first["format"], c.format);
        // The fields against the header of the file.
        const auto bytes = test::ReadFile(out);
        // The offset is that of the chunk's body. In the WAVE format structure the channels lie at
        // byte 2, the sample rate at 4, the average bytes per second at 8 and the bits per sample
        // at 14.
        const auto fmt = static_cast<std::size_t>(test::FindChunk(out, "fmt ").offset);
        EXPECT_EQ(first["channels"], ReadLE16(bytes, fmt + 2));
        EXPECT_EQ(first["sample_rate"], ReadLE32(bytes, fmt + 4));
        // The header counts bytes a second, the event bits. For the plain PCM case that is 11025 *
        // 4 = 44100 bytes, thus 352800 bits.
        EXPECT_EQ(first["bitrate"], ReadLE32(bytes, fmt + 8) * 8);
        EXPECT_EQ(first["bits_per_sample"], ReadLE16(bytes, fmt + 14));
        Args verbose = c.options;
        // The second run writes to the file the first one left, hence -y. It goes without
        // --events, since here the summary on standard error is what is compared.
        verbose.insert(verbose.end(), {"-v", "-y"});
        const auto summary =
            RunSonabrix(Convert(test::Fixture("pcm_s16_stereo_11025.wav"), out, verbose));
        ASSERT_EQ(summary.status, 0) << summary.err;
        EXPECT_TRUE(
            summary.ErrLines().front().starts_with(out + ": " + c.tag + ", " + c.format + ", "))
            << summary.err;
    }
}

TEST(ConvertCommand, RawOutputIsTheEncodedDataAlone) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    const auto run = RunSonabrix(Convert(source, dir.File("out.raw"), {"--raw"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output file is compared with the source's data chunk, so a header or a trailing
    // chunk would make it too long and fail.
    EXPECT_EQ(test::ReadFile(dir.File("out.raw")), test::DataOf(source));
}

// An error about a file ends the run, on standard error with its path and reason, and in
// --events as the control raised it.
TEST(ConvertCommand, AFailedRunEndsWithItsError) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string source, destination;
        int number;
        const char* kind;
        std::string description;
        std::string path; // what the error names
    };
    // One case fails on the source and the other on the destination, and in each the path expected
    // is the one at fault.
    const Case cases[] = {
        {"missing source", dir.File("missing.wav"), dir.File("out.wav"), 1, "file_missing",
         "File doen't exist", dir.File("missing.wav")},
        {"destination in a missing folder", test::Fixture("pcm_s16_stereo_44100.wav"),
         dir.File("no/such/folder/out.wav"), 13, "no_destination_folder",
         "Destination folder doesn't exist", dir.File("no/such/folder/out.wav")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunSonabrix(Convert(c.source, c.destination, {"--events"}));
        EXPECT_EQ(run.status, 1);
        // The expected text ends with the path and is matched as a beginning, so the line may go
        // on with the system's reason and advice.
        EXPECT_TRUE(test::LinesBeginWith(run.ErrLines(), {"error " + std::to_string(c.number) +
                                                          ": " + c.description + ": " + c.path}));
        const json error = {{"event", "Error"},
                            {"number", c.number},
                            {"kind", c.kind},
                            {"description", c.description}};
        // The error must be the sole event: no Format before it, since nothing was opened for
        // writing, and no Done after it.
        EXPECT_EQ(run.OutJsonLines(), std::vector<json>{error});
    }
}

// An output of the source's channel count keeps the source's speaker positions (side surrounds
// stay side ones) and its samples; another count takes the standard layout of its own.
TEST(ConvertCommand, AKeptLayoutKeepsItsSpeakers) {
    const struct {
        const char* source;
        Args options;
        std::string stream; // ffprobe's codec,channel_layout of the output
    } cases[] = {
        {"ext_s24_6side_22050.wav", {"--bits", "24"}, "pcm_s24le,5.1(side)"},
        {"ext_s24_6side_22050.wav", {"--bits", "16"}, "pcm_s16le,5.1(side)"},
        {"ext_s24_6side_22050.wav", {"--tag", "IEEE Float", "--bits", "32"}, "pcm_f32le,5.1(side)"},
        {"ext_s24_6ch_22050.wav", {"--bits", "24"}, "pcm_s24le,5.1"},
        {"ext_s24_6side_22050.wav", {"--channels", "4", "--bits", "24"}, "pcm_s24le,quad"},
    };
    for (const auto& c : cases) {
        // The last option is the bit depth in each case, which tells apart the cases that share a
        // source.
        SCOPED_TRACE(std::string(c.source) + " " + c.options.back());
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        const auto source = test::Fixture(c.source);
        const auto run = RunSonabrix(Convert(source, out, c.options));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto probe = test::RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                                            "stream=codec_name,channel_layout -of csv=p=0 '" +
                                            out + "'");
        EXPECT_EQ(probe.out, c.stream + "\n");
        // Picks the two cases whose options are just "--bits 24", where the samples must not
        // change. The case with four channels also ends in 24 but has four options, so its remixed
        // samples are not compared.
        if (c.options.back() == std::string("24") && c.options.size() == 2) {
            // Decodes to raw 32-bit samples and hashes them, so differing headers cannot matter
            // and just the audio is compared.
            const auto decode = [&](const std::string& path) {
                return test::RunCommand("ffmpeg -nostdin -v error -i '" + path +
                                        "' -f s32le - | sha256sum")
                    .out;
            };
            EXPECT_EQ(decode(out), decode(source));
        }
    }
}

// --quality chooses how hard the ADPCM encoders search: each setting writes a file ffmpeg reads
// as the format, the default is what no option writes, the three differ, and a setting it does
// not know is a usage error that writes nothing.
TEST(ConvertCommand, QualityChoosesTheAdpcmSearch) {
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    // Pairs the tag that convert takes with the name ffprobe gives the same codec.
    for (const auto& [tag, codec] :
         {std::pair{"IMA ADPCM", "adpcm_ima_wav"}, std::pair{"Microsoft ADPCM", "adpcm_ms"}}) {
        SCOPED_TRACE(tag);
        test::TempDir dir;
        std::vector<std::vector<uint8_t>> data;
        // The order fixes the indices used below: 0 without the option, 1 fast, 2 default, 3 best.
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
            // Read at once, because the next setting writes to the same out.wav.
            data.push_back(test::DataOf(out));
        }
        // Leaving the option out must equal naming the default. The three comparisons after it
        // cover each pair of fast, default and best, so two settings that ran the same search
        // would fail.
        EXPECT_EQ(data[0], data[2]);
        EXPECT_NE(data[1], data[2]);
        EXPECT_NE(data[2], data[3]);
        EXPECT_NE(data[1], data[3]);
        // A name of its own: out.wav exists by now from the runs above, so its presence would say
        // nothing about the refused run.
        const auto out = dir.File("refused.wav");
        const auto run = RunSonabrix(Convert(source, out, {"--tag", tag, "--quality", "slow"}));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err, "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace sonabrix

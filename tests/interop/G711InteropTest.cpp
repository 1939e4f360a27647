#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/g711/G711Driver.h"
#include "codecs/g711/G711Tables.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

struct Law {
    uint16_t tag;
    const char* name;
    std::string ffmpeg; // the encoder's name
    std::string sox;    // the encoding's name
    std::string sndfile;
};

const Law kLaws[] = {
    {WAVE_FORMAT_ALAW, "A-law", "pcm_alaw", "a-law", "-alaw"},
    {WAVE_FORMAT_MULAW, "u-law", "pcm_mulaw", "u-law", "-ulaw"},
};

std::vector<uint8_t> LawRecord(uint16_t tag, uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = channels;
    w.nAvgBytesPerSec = rate * channels;
    w.wBitsPerSample = 8;
    return MakeWaveFormatRecord(w);
}

test::Chunk MakeChunk(const char* id, std::vector<uint8_t> data) {
    return {id, std::move(data), std::nullopt, true};
}

std::vector<uint8_t> DataChunk(const std::string& path) {
    const test::ChunkLocation data = test::FindChunk(path, "data");
    const auto file = test::ReadFile(path);
    EXPECT_NE(data.offset, 0) << path;
    const auto begin = std::min<std::size_t>(static_cast<std::size_t>(data.offset), file.size());
    const auto end = std::min<std::size_t>(begin + data.size, file.size());
    return {file.begin() + static_cast<long>(begin), file.begin() + static_cast<long>(end)};
}

// A tool's run that must succeed, and without warnings when `quiet`.
void RunTool(const std::string& command, bool quiet) {
    test::TempDir dir;
    const auto err = dir.File("stderr.txt");
    EXPECT_EQ(test::RunCommand(command + " 2>" + err).status, 0) << command;
    const auto log = test::ReadFile(err);
    if (quiet) {
        EXPECT_EQ(test::ToolWarnings({log.begin(), log.end()}), "") << command;
    }
}

// The law's levels in ascending order.
std::vector<int> SortedLevels(uint16_t tag) {
    const auto& table =
        g711::ExpandTable(tag == WAVE_FORMAT_ALAW ? g711::Law::ALaw : g711::Law::ULaw);
    std::vector<int> levels(table.begin(), table.end());
    std::sort(levels.begin(), levels.end());
    return levels;
}

bool IsG711Fixture(const test::ManifestRow& row) {
    const auto& tag = row["wFormatTag"] == "65534" ? row["ext_subformat"] : row["wFormatTag"];
    return row["expect"] == "accept" && (tag == "6" || tag == "7");
}

// Every A-law and u-law fixture decodes to the reference hash, which ffmpeg's and sox's decodes
// of the same file give too.
TEST(G711Interop, FixturesDecodeAsFfmpegAndSoxDo) {
    ScopedDriverSet set({MakeBuiltInDrivers().at(0), MakeG711Driver()});
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        if (!IsG711Fixture(row)) {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto path = test::Fixture(row["file"]);
        const auto ours = test::Sha256Hex(test::OurDecode(path));
        EXPECT_EQ(ours, row["ref_pcm_sha256"]);
        // ffmpeg cannot read a RIFX file with an 18-byte fmt chunk.
        if (row["form"] != "RIFX") {
            EXPECT_EQ(ours, test::Sha256Hex(test::FfmpegDecode(path)));
        }
        EXPECT_EQ(ours, test::Sha256Hex(test::SoxDecode(path)));
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

// All 256 codes of each law expand to the levels ffmpeg and sox give them.
TEST(G711Interop, EveryCodeExpandsAsFfmpegAndSoxExpandIt) {
    ScopedDriverSet set({MakeBuiltInDrivers().at(0), MakeG711Driver()});
    test::TempDir dir;
    std::vector<uint8_t> codes(256);
    for (std::size_t c = 0; c < codes.size(); ++c) {
        codes[c] = static_cast<uint8_t>(c);
    }
    for (const auto& law : kLaws) {
        SCOPED_TRACE(law.name);
        const auto path = dir.File("codes.wav");
        test::WriteFile(
            path, test::BuildRiff({MakeChunk("fmt ", LawRecord(law.tag, 8000, 1)),
                                   MakeChunk("fact", {0, 1, 0, 0}), MakeChunk("data", codes)}));
        const auto ours = test::OurDecode(path);
        ASSERT_EQ(ours.size(), 512u);
        std::string log;
        EXPECT_EQ(test::FfmpegDecode(path, &log), ours);
        EXPECT_EQ(test::ToolWarnings(log), "");
        EXPECT_EQ(test::SoxDecode(path, &log), ours);
        EXPECT_EQ(test::ToolWarnings(log), "");
    }
}

// Our encoder makes the decisions of G.711 (ITU-T's reference code): a negative sample counts as
// its ones' complement and magnitudes are cut to 13 or 14 bits. The other tools draw a few
// decision values elsewhere: sox rounds to 13 or 14 bits first, libsndfile negates negative
// samples, ffmpeg's table moves the decision at each segment edge to the nearer level. Where a
// tool's code differs from ours, the two must be neighbouring levels with the sample between
// them. Our files must decode in ffmpeg and sox without warnings to our own levels. (sox warns
// that its rounding clips the largest of every 16-bit value.)
TEST(G711Interop, EncodesG711DecisionsThatTheOtherToolsBracket) {
    ScopedDriverSet set({MakeBuiltInDrivers().at(0), MakeG711Driver()});
    test::TempDir dir;
    std::vector<int16_t> every(65536);
    for (std::size_t i = 0; i < every.size(); ++i) {
        every[i] = static_cast<int16_t>(static_cast<int>(i) - 32768);
    }
    struct Input {
        const char* what;
        std::vector<int16_t> samples;
        uint32_t rate;
        uint16_t channels;
    };
    const Input inputs[] = {
        {"every 16-bit value", every, 8000, 1},
        {"music, 44100 Hz stereo", test::MusicLike(30, 44100, 2), 44100, 2},
        {"music, 8000 Hz mono", test::MusicLike(30, 8000, 1), 8000, 1},
    };
    for (const auto& input : inputs) {
        const auto in = dir.File("in.wav");
        test::WriteFile(in, test::BuildRiff({test::PcmFmtChunk(input.rate, input.channels, 16),
                                             MakeChunk("data", test::AsBytes(input.samples))}));
        for (const auto& law : kLaws) {
            SCOPED_TRACE(testing::Message() << input.what << ", " << law.name);
            const auto ours = dir.File("ours.wav");
            ASSERT_TRUE(test::OurEncode(input.samples, input.rate, input.channels,
                                        LawRecord(law.tag, input.rate, input.channels), ours));
            const auto ourCodes = DataChunk(ours);
            ASSERT_EQ(ourCodes.size(), input.samples.size());
            const auto ourLevels = test::OurDecode(ours);
            std::string log;
            EXPECT_EQ(test::FfmpegDecode(ours, &log), ourLevels);
            EXPECT_EQ(test::ToolWarnings(log), "");
            EXPECT_EQ(test::SoxDecode(ours, &log), ourLevels);
            EXPECT_EQ(test::ToolWarnings(log), "");
            const auto levels = test::AsSamples(ourLevels);
            const auto sorted = SortedLevels(law.tag);
            const bool everyValue = input.samples.size() == every.size();

            struct Tool {
                const char* name;
                std::string command;
            };
            std::vector<Tool> tools = {
                {"ffmpeg", "ffmpeg -nostdin -v warning -y -i " + in + " -c:a " + law.ffmpeg + " "},
                {"sox", "sox -V2 -D " + in + " -e " + law.sox + " "},
            };
            // libsndfile turns -32768 into the largest positive code.
            if (!everyValue) {
                tools.push_back({"libsndfile", "sndfile-convert " + law.sndfile + " " + in + " "});
            }
            const double ourSnr = test::SnrDb(input.samples, levels);
            std::printf("[ G.711 ] %s, %s: ours %.3f dB", input.what, law.name, ourSnr);
            for (const auto& tool : tools) {
                SCOPED_TRACE(tool.name);
                const auto theirs = dir.File("theirs.wav");
                RunTool(tool.command + theirs, !everyValue);
                const auto codes = DataChunk(theirs);
                ASSERT_EQ(codes.size(), ourCodes.size());
                const auto theirLevels = test::AsSamples(test::FfmpegDecode(theirs));
                ASSERT_EQ(theirLevels.size(), levels.size());
                std::size_t differ = 0;
                for (std::size_t i = 0; i < codes.size(); ++i) {
                    if (codes[i] == ourCodes[i]) {
                        continue;
                    }
                    ++differ;
                    const int x = input.samples[i];
                    const int a = std::min<int>(levels[i], theirLevels[i]);
                    const int b = std::max<int>(levels[i], theirLevels[i]);
                    // The same level (u-law's two zeros), or neighbours with no level between
                    // them and the sample between the two.
                    const bool neighbours =
                        a <= x && x <= b && *std::upper_bound(sorted.begin(), sorted.end(), a) == b;
                    ASSERT_TRUE(a == b || neighbours) << "sample " << x << ": ours " << levels[i]
                                                      << ", theirs " << theirLevels[i];
                }
                const double snr = test::SnrDb(input.samples, theirLevels);
                std::printf(", %s %.3f dB (%zu codes differ)", tool.name, snr, differ);
                // ffmpeg's nearer levels at segment edges gain a fifth of a dB on music.
                EXPECT_GE(ourSnr, snr - (std::string(tool.name) == "ffmpeg" ? 0.3 : 0.0));
                // The decisions differ only at a few percent of the samples.
                EXPECT_LT(differ, codes.size() / 20);
            }
            std::printf("\n");
        }
    }
}

} // namespace
} // namespace sonabrix

#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/float/FloatDriver.h"
#include "codecs/float/FloatRecords.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The bytes of a WAV file's data chunk.
std::vector<uint8_t> DataChunk(const std::string& path) {
    const test::ChunkLocation data = test::FindChunk(path, "data");
    const auto file = test::ReadFile(path);
    EXPECT_NE(data.offset, 0) << path;
    const auto begin = std::min<std::size_t>(static_cast<std::size_t>(data.offset), file.size());
    const auto end = std::min<std::size_t>(begin + data.size, file.size());
    return {file.begin() + static_cast<long>(begin), file.begin() + static_cast<long>(end)};
}

// A tool's run that must succeed without warnings.
void RunTool(const std::string& command) {
    test::TempDir dir;
    const auto err = dir.File("stderr.txt");
    EXPECT_EQ(test::RunCommand(command + " 2>" + err).status, 0) << command;
    const auto log = test::ReadFile(err);
    EXPECT_EQ(test::ToolWarnings({log.begin(), log.end()}), "") << command;
}

// Our float conversion of a whole buffer in one call, as at the end of a stream.
std::vector<uint8_t> Convert(std::span<const uint8_t> source, std::span<const uint8_t> destination,
                             std::span<const uint8_t> data) {
    const auto conversion = MakeFloatDriver()->OpenConversion(source, destination);
    EXPECT_NE(conversion, nullptr);
    if (!conversion) {
        return {};
    }
    std::vector<uint8_t> out(conversion->DestinationBound(data.size()));
    const Transfer t = conversion->Convert(data, out, true);
    EXPECT_EQ(t.consumed, data.size());
    out.resize(t.produced);
    return out;
}

// RIFX files are left to the RIFX interop test: their stored record and samples are
// big-endian, and ffmpeg reads them as little-endian.
bool IsFloatFixture(const test::ManifestRow& row) {
    return row["expect"] == "accept" && row["form"] != "RIFX" &&
           (row["wFormatTag"] == "3" ||
            (row["wFormatTag"] == "65534" && row["ext_subformat"] == "3"));
}

// Every float fixture (plain, extensible, and libsndfile's 16-byte record) decodes to ffmpeg's
// samples: to 16 bits through the source and converter, and to 8 and 32 bits from the file's
// own record. sox rounds halves up and differs (see the manifest's notes).
TEST(FloatInterop, FixturesDecodeToFfmpegsSamples) {
    ScopedDriverSet set({MakeBuiltInDrivers().at(0), MakeFloatDriver()});
    test::TempDir dir;
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        if (!IsFloatFixture(row)) {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto path = test::Fixture(row["file"]);
        const auto expected =
            row.Has("ref_pcm_sha256_ffmpeg") ? row["ref_pcm_sha256_ffmpeg"] : row["ref_pcm_sha256"];
        EXPECT_EQ(test::Sha256Hex(test::OurDecode(path)), expected);

        const auto file = test::ReadFile(path);
        const auto at = [&](const char* column) {
            return file.begin() + static_cast<long>(row.Int(column));
        };
        const std::vector<uint8_t> record(at("fmt_offset"), at("fmt_offset") + row.Int("fmt_size"));
        const std::vector<uint8_t> data(at("data_offset"),
                                        at("data_offset") + row.Int("data_size"));
        const auto rate = static_cast<uint32_t>(row.Int("sample_rate"));
        const auto channels = static_cast<uint16_t>(row.Int("channels"));
        for (const auto& [bits, format] :
             {std::pair<uint16_t, const char*>{8, "u8"}, {32, "s32le"}}) {
            SCOPED_TRACE(format);
            const auto raw = dir.File("ffmpeg.raw");
            RunTool("ffmpeg -nostdin -v warning -y -i " + path + " -f " + format + " " + raw);
            EXPECT_EQ(Convert(record, MakeSampleRecord(rate, channels, bits), data),
                      test::ReadFile(raw));
        }
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

// 16-bit input encoded by our writer gives the bytes ffmpeg and sox write, and their decoders
// give the input back exactly: float holds every 16-bit value. (libsndfile's converter scales
// its float output to full scale, so its bytes are not a format conversion alone.)
TEST(FloatInterop, SixteenBitInputEncodesAsEveryToolDoesAndDecodesExactly) {
    ScopedDriverSet set({MakeBuiltInDrivers().at(0), MakeFloatDriver()});
    test::TempDir dir;
    for (const auto& [rate, channels] : {std::pair<uint32_t, uint16_t>{44100, 2}, {8000, 1}}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels);
        const auto input = test::MusicLike(30, rate, channels);
        const auto inputBytes = test::AsBytes(input);
        const auto in = dir.File("in.wav");
        test::WriteFile(in, test::BuildRiff({test::PcmFmtChunk(rate, channels, 16),
                                             {"data", inputBytes, std::nullopt, true}}));
        const auto ours = dir.File("ours.wav");
        ASSERT_TRUE(test::OurEncode(input, rate, channels, Float32Record(rate, channels), ours));
        const auto ourData = DataChunk(ours);
        ASSERT_EQ(ourData.size(), input.size() * 4);

        const std::pair<const char*, std::string> tools[] = {
            {"ffmpeg", "ffmpeg -nostdin -v warning -y -i " + in + " -c:a pcm_f32le "},
            {"sox", "sox -V2 -D " + in + " -e floating-point -b 32 "},
        };
        for (const auto& [tool, command] : tools) {
            SCOPED_TRACE(tool);
            const auto theirs = dir.File("theirs.wav");
            RunTool(command + theirs);
            EXPECT_EQ(DataChunk(theirs), ourData);
        }
        std::string log;
        EXPECT_EQ(test::FfmpegDecode(ours, &log), inputBytes);
        EXPECT_EQ(test::ToolWarnings(log), "");
        EXPECT_EQ(test::SoxDecode(ours, &log), inputBytes);
        EXPECT_EQ(test::ToolWarnings(log), "");
    }
}

// 24-bit PCM to float gives ffmpeg's bytes, and float back to 24 bits gives the input.
TEST(FloatInterop, TwentyFourBitInputComesBackExactly) {
    test::TempDir dir;
    const auto in = dir.File("in24.wav");
    RunTool("sox -R -D -n -r 48000 -c 2 -b 24 -e signed-integer " + in +
            " synth 5 sine 220-1760 pinknoise remix 1v0.7,2v0.3 1v0.3,2v0.7 gain -n -1");
    const auto input = DataChunk(in);
    ASSERT_EQ(input.size(), 48000u * 5 * 6);
    const auto theirs = dir.File("theirs.wav");
    RunTool("ffmpeg -nostdin -v warning -y -i " + in + " -c:a pcm_f32le " + theirs);
    const auto s24 = MakeSampleRecord(48000, 2, 24);
    const auto floats = Convert(s24, Float32Record(48000, 2), input);
    EXPECT_EQ(floats, DataChunk(theirs));
    EXPECT_EQ(Convert(Float32Record(48000, 2), s24, floats), input);
}

} // namespace
} // namespace sonabrix

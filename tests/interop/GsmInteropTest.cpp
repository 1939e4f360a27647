#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/gsm/GsmDriver.h"
#include "codecs/gsm/GsmFormat.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

std::vector<std::shared_ptr<const AcmDriver>> Drivers() {
    return {MakeBuiltInDrivers().at(0), MakeGsmDriver()};
}

test::Chunk MakeChunk(const char* id, std::vector<uint8_t> data) {
    return {id, std::move(data), std::nullopt, true};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t offset,
                           std::size_t size) {
    const auto begin = std::min(offset, bytes.size());
    const auto end = std::min(begin + size, bytes.size());
    return {bytes.begin() + static_cast<long>(begin), bytes.begin() + static_cast<long>(end)};
}

std::vector<uint8_t> DataChunk(const std::string& path) {
    const test::ChunkLocation data = test::FindChunk(path, "data");
    EXPECT_NE(data.offset, 0) << path;
    return Slice(test::ReadFile(path), static_cast<std::size_t>(data.offset), data.size);
}

bool IsGsmFixture(const test::ManifestRow& row) {
    return row["expect"] == "accept" && row["wFormatTag"] == "49";
}

// Every GSM 6.10 fixture (sox, ffmpeg and libsndfile files, one with a data chunk of odd size,
// one with a byte after its last block) decodes to ffmpeg's bytes.
TEST(GsmInterop, FixturesDecodeAsFfmpegDecodesThem) {
    ScopedDriverSet set(Drivers());
    int checked = 0;
    bool oddSize = false;
    bool byteAfterBlocks = false;
    for (const auto& row : test::Manifest()) {
        if (!IsGsmFixture(row)) {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const bool byFfmpeg = row["ref_tool"] == "ffmpeg" && !row.Has("ref_pcm_sha256_ffmpeg");
        ASSERT_TRUE(byFfmpeg || row.Has("ref_pcm_sha256_ffmpeg"));
        const auto expected = byFfmpeg ? row["ref_pcm_sha256"] : row["ref_pcm_sha256_ffmpeg"];
        const auto ours = test::OurDecode(test::Fixture(row["file"]));
        EXPECT_EQ(ours.size(), static_cast<std::size_t>(row.Int("frames") * 2));
        EXPECT_EQ(test::Sha256Hex(ours), expected);
        oddSize = oddSize || row.Int("data_size") % 2 == 1;
        byteAfterBlocks = byteAfterBlocks || row.Int("data_size") % kGsmBlockBytes == 1;
        ++checked;
    }
    EXPECT_GE(checked, 3);
    EXPECT_TRUE(oddSize);
    EXPECT_TRUE(byteAfterBlocks);
}

// A file that ends inside a block decodes the block's first frame once its 33 bytes are there.
// ffmpeg (and sox) drop a cut block whole: our decode is theirs, then those 160 samples, which
// are the ones ffmpeg decodes from the whole block.
TEST(GsmInterop, AFileCutInsideABlockDecodesItsWholeFrames) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    const auto fixture = test::Fixture("gsm_sndfile_mono_8000.wav");
    const auto file = test::ReadFile(fixture);
    const test::ChunkLocation fmt = test::FindChunk(fixture, "fmt ");
    const auto record = Slice(file, static_cast<std::size_t>(fmt.offset), fmt.size);
    const auto data = DataChunk(fixture);
    const auto uncut = test::FfmpegDecode(fixture);
    const std::size_t blocks = 10;
    ASSERT_GE(data.size(), (blocks + 1) * kGsmBlockBytes);
    ASSERT_GE(uncut.size(), (blocks + 1) * kGsmPcmBlockBytes);
    for (const std::size_t tail : {1u, 32u, 33u, 40u, 64u}) {
        SCOPED_TRACE(testing::Message() << "a last block of " << tail << " bytes");
        const auto path = dir.File("cut.wav");
        test::WriteFile(
            path,
            test::BuildRiff({MakeChunk("fmt ", record),
                             MakeChunk("data", Slice(data, 0, blocks * kGsmBlockBytes + tail))}));
        const auto ffmpeg = test::FfmpegDecode(path);
        EXPECT_EQ(ffmpeg, Slice(uncut, 0, blocks * kGsmPcmBlockBytes));
        EXPECT_EQ(test::SoxDecode(path), ffmpeg);
        const std::size_t ourBytes = blocks * kGsmPcmBlockBytes +
                                     (tail >= kGsmFirstFrameBytes ? kGsmSamplesPerFrame * 2 : 0);
        EXPECT_EQ(test::OurDecode(path), Slice(uncut, 0, ourBytes));
    }
}

struct Encoded {
    std::string tool;
    double snr = 0;
};

// Our encoder beside ffmpeg's and sox's, all three coding through libgsm, on a music-like input
// that ends inside a block: our files decode in ffmpeg and sox without warnings about the data, to
// the input's frames plus less than one block of silence, and their data is the other tools' byte
// for byte, so that ffmpeg's decode of ours is as close to the input as its decode of theirs.
TEST(GsmInterop, EncodesTheBytesOfTheOtherLibgsmEncoders) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    for (const uint32_t rate : {8000u, 11025u}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        const auto input = test::MusicLike(5.01, rate, 1);
        ASSERT_NE(input.size() % kGsmSamplesPerBlock, 0u);
        const auto in = dir.File("in.wav");
        test::WriteFile(in, test::BuildRiff({test::PcmFmtChunk(rate, 1, 16),
                                             MakeChunk("data", test::AsBytes(input))}));
        const auto ours = dir.File("ours.wav");
        ASSERT_TRUE(test::OurEncode(input, rate, 1, GsmRecord(rate), ours));

        std::string log;
        const auto ffmpeg = test::FfmpegDecode(ours, &log);
        EXPECT_EQ(test::ToolWarnings(log), "");
        const auto sox = test::SoxDecode(ours, &log);
        EXPECT_EQ(test::ToolWarnings(log), "");
        EXPECT_EQ(sox, ffmpeg);
        EXPECT_EQ(test::OurDecode(ours), ffmpeg);
        EXPECT_GE(ffmpeg.size() / 2, input.size());
        EXPECT_LT(ffmpeg.size() / 2, input.size() + kGsmSamplesPerBlock);
        const auto ourData = DataChunk(ours);
        EXPECT_EQ(ourData.size() % kGsmBlockBytes, 0u);

        const double ourSnr = test::SnrDb(input, test::AsSamples(ffmpeg));
        // ffmpeg's encoder refuses rates other than 8000 Hz unless unofficial settings are allowed.
        const std::string commands[][2] = {{"ffmpeg", "ffmpeg -nostdin -v error -y -i " + in +
                                                          " -strict unofficial -c:a libgsm_ms "},
                                           {"sox", "sox -D " + in + " -e gsm-full-rate "}};
        std::vector<Encoded> others;
        for (const auto& [tool, command] : commands) {
            const auto out = dir.File(tool + ".wav");
            ASSERT_EQ(test::RunCommand(command + out).status, 0) << command;
            // sox counts the pad byte after an odd number of blocks into the data chunk.
            auto data = DataChunk(out);
            if (data.size() == ourData.size() + 1 && data.back() == 0) {
                data.pop_back();
            }
            EXPECT_EQ(data, ourData) << tool;
            others.push_back({tool, test::SnrDb(input, test::AsSamples(test::FfmpegDecode(out)))});
        }
        std::printf("GSM 6.10 %u Hz, SNR of ffmpeg's decode: ours %.2f dB", rate, ourSnr);
        for (const auto& other : others) {
            std::printf(", %s %.2f dB", other.tool.c_str(), other.snr);
            EXPECT_GE(ourSnr, other.snr - 0.01) << other.tool;
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace sonabrix

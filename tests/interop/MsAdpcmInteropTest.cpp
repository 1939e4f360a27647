#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

#include "AdpcmSignals.h"
#include "EncoderQualities.h"
#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/msadpcm/MsAdpcmDriver.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

std::vector<std::shared_ptr<const AcmDriver>> Drivers() {
    return {MakeBuiltInDrivers().at(0), MakeMsAdpcmDriver()};
}

test::Chunk MakeChunk(const char* id, std::vector<uint8_t> data) {
    return {id, std::move(data), std::nullopt, true};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, int64_t offset, int64_t size) {
    const auto begin = std::min<std::size_t>(static_cast<std::size_t>(offset), bytes.size());
    const auto end = std::min<std::size_t>(begin + static_cast<std::size_t>(size), bytes.size());
    return {bytes.begin() + static_cast<long>(begin), bytes.begin() + static_cast<long>(end)};
}

const test::ManifestRow& Row(const std::vector<test::ManifestRow>& manifest,
                             const std::string& file) {
    const auto row = std::find_if(manifest.begin(), manifest.end(),
                                  [&](const test::ManifestRow& r) { return r["file"] == file; });
    if (row == manifest.end()) {
        throw std::runtime_error("no manifest row for " + file);
    }
    return *row;
}

// Every MS ADPCM fixture (sox, ffmpeg and libsndfile files, mono and stereo, blocks of 256 to
// 2048 bytes) decodes to ffmpeg's bytes: ffmpeg divides the predictor sum by 256 truncating
// toward zero, as the published algorithm and we do; sox's shift rounds toward minus infinity
// and differs by up to 75.
TEST(MsAdpcmInterop, FixturesDecodeAsTheTruncatingReference) {
    ScopedDriverSet set(Drivers());
    int checked = 0;
    std::vector<std::string> blockAligns;
    for (const auto& row : test::Manifest()) {
        if (row["expect"] != "accept" || row["wFormatTag"] != "2") {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto expected =
            row.Has("ref_pcm_sha256_ffmpeg") ? row["ref_pcm_sha256_ffmpeg"] : row["ref_pcm_sha256"];
        const auto ours = test::OurDecode(test::Fixture(row["file"]));
        EXPECT_EQ(ours.size(),
                  static_cast<std::size_t>(row.Int("frames") * row.Int("channels") * 2));
        EXPECT_EQ(test::Sha256Hex(ours), expected);
        blockAligns.push_back(row["block_align"]);
        ++checked;
    }
    EXPECT_GE(checked, 5);
    for (const char* align : {"256", "1024", "2048"}) {
        EXPECT_NE(std::find(blockAligns.begin(), blockAligns.end(), align), blockAligns.end());
    }
}

// A file that ends inside a block decodes as far as its last bytes go, as ffmpeg decodes it:
// cuts right after the header, inside the codes and one byte short of the block; a cut inside
// the header gives nothing for that block.
TEST(MsAdpcmInterop, AFileCutInsideABlockDecodesAsFfmpegDecodesIt) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    const auto manifest = test::Manifest();
    for (const char* name : {"msadpcm_sox_mono_8000.wav", "msadpcm_sndfile_stereo_22050.wav"}) {
        const auto& row = Row(manifest, name);
        const auto file = test::ReadFile(test::Fixture(name));
        const auto fmt = Slice(file, row.Int("fmt_offset"), row.Int("fmt_size"));
        const auto data = Slice(file, row.Int("data_offset"), row.Int("data_size"));
        const auto block = static_cast<std::size_t>(row.Int("block_align"));
        const auto channels = static_cast<std::size_t>(row.Int("channels"));
        const auto header = 7 * channels;
        const auto frameBytes = 2 * channels;
        const auto whole = test::OurDecode(test::Fixture(name));
        // Two samples in the header, then two codes a byte shared by the channels.
        const std::size_t perBlock = 2 + (block - header) * 2 / channels;
        for (const std::size_t tail : {header - 3, header, header + 1, header + 5, block - 1}) {
            SCOPED_TRACE(testing::Message() << name << ", last block of " << tail << " bytes");
            const auto path = dir.File("cut.wav");
            const std::vector<uint8_t> cut(data.begin(),
                                           data.begin() + static_cast<long>(3 * block + tail));
            test::WriteFile(path,
                            test::BuildRiff({MakeChunk("fmt ", fmt), MakeChunk("data", cut)}));
            const auto ours = test::OurDecode(path);
            const std::size_t frames = tail < header ? 0 : 2 + (tail - header) * 2 / channels;
            // Three whole blocks and the part of the fourth, sample for sample the whole file's.
            ASSERT_EQ(ours.size(), (3 * perBlock + std::min(frames, perBlock)) * frameBytes);
            EXPECT_TRUE(std::equal(ours.begin(), ours.end(), whole.begin()));
            EXPECT_EQ(ours, test::FfmpegDecode(path));
        }
    }
}

class MsAdpcmSignals : public test::AdpcmSignalTest {};

// Our encoder against the other tools' on every signal of the set, mono and stereo, in the
// standard block of the rate: our file at every quality decodes in ffmpeg and sox without
// warnings, to the input's frames plus less than one block of silence, and ffmpeg's decode of it
// is at least as close to the input as its decode of any other tool's file (ffmpeg writing the
// same block, sox and libsndfile the blocks they choose).
TEST_P(MsAdpcmSignals, EncodesAtLeastAsCloseAsEveryOtherTool) {
    ScopedDriverSet set(Drivers());
    const auto& signal = GetParam();
    const uint16_t channels = signal.channels;
    const auto& input = input_;
    const auto record = msadpcm::StandardMsAdpcmRecord(signal.rate, channels);
    const auto format = msadpcm::ReadMsAdpcmFormat(record);
    ASSERT_TRUE(format.has_value());
    const auto peers = test::PeerSnrs(test::AdpcmKind::Ms, in(), format->blockAlign, input, dir_);
    test::ForEachQuality([&](EncoderQuality quality) {
        const auto ours = dir_.File("ours.wav");
        ASSERT_TRUE(test::OurEncode(input, signal.rate, channels, record, ours, quality));
        std::string log;
        const auto ffmpeg = test::AsSamples(test::FfmpegDecode(ours, &log));
        EXPECT_EQ(test::ToolWarnings(log), "");
        test::SoxDecode(ours, &log);
        EXPECT_EQ(test::ToolWarnings(log), "");
        EXPECT_GE(ffmpeg.size(), input.size());
        EXPECT_LT(ffmpeg.size(), input.size() + std::size_t{format->samplesPerBlock} * channels);
        EXPECT_EQ(test::FindChunk(ours, "data").size % format->blockAlign, 0u);
        test::ExpectAtLeastAsClose("MS ADPCM " + signal.name + " " + test::QualityName(quality),
                                   test::SnrDb(input, ffmpeg), peers);
    });
}

// Decoders part in how they round the prediction (ffmpeg's and ours divide by 256, sox's and
// libsndfile's shift right by 8); our files at every quality decode in all four to the same
// samples.
TEST_P(MsAdpcmSignals, EveryDecoderDecodesOurFilesAlike) {
    ScopedDriverSet set(Drivers());
    const auto& signal = GetParam();
    const auto record = msadpcm::StandardMsAdpcmRecord(signal.rate, signal.channels);
    test::ForEachQuality([&](EncoderQuality quality) {
        const auto ours = dir_.File("ours.wav");
        ASSERT_TRUE(test::OurEncode(input_, signal.rate, signal.channels, record, ours, quality));
        const auto decoded = test::OurDecode(ours);
        ASSERT_FALSE(decoded.empty());
        EXPECT_EQ(test::FfmpegDecode(ours), decoded) << "ffmpeg";
        EXPECT_EQ(test::SoxDecode(ours), decoded) << "sox";
        EXPECT_EQ(test::SndfileDecode(ours), decoded) << "libsndfile";
    });
}

INSTANTIATE_TEST_SUITE_P(Set, MsAdpcmSignals, testing::ValuesIn(test::AdpcmSignalCases()),
                         test::SignalCaseName);

} // namespace
} // namespace sonabrix

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "AdpcmSignals.h"
#include "EncoderQualities.h"
#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/ima/ImaAdpcmDriver.h"
#include "codecs/ima/ImaAdpcmFormat.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

std::vector<std::shared_ptr<const AcmDriver>> Drivers() {
    return {MakeBuiltInDrivers().at(0), MakeImaAdpcmDriver()};
}

test::Chunk MakeChunk(const char* id, std::vector<uint8_t> data) {
    return {id, std::move(data), std::nullopt, true};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, int64_t offset, int64_t size) {
    const auto begin = std::min<std::size_t>(static_cast<std::size_t>(offset), bytes.size());
    const auto end = std::min<std::size_t>(begin + static_cast<std::size_t>(size), bytes.size());
    return {bytes.begin() + static_cast<long>(begin), bytes.begin() + static_cast<long>(end)};
}

bool IsImaFixture(const test::ManifestRow& row) {
    return row["expect"] == "accept" && row["wFormatTag"] == "17";
}

// Every IMA ADPCM fixture (sox, ffmpeg and libsndfile files, mono and stereo, blocks of 256 to
// 2048 bytes) decodes to sox's bytes: sox computes each difference by the shift and add of the
// IMA recommended practice, as we do; ffmpeg's exact product differs by up to 57.
TEST(ImaAdpcmInterop, FixturesDecodeAsTheShiftAndAddReference) {
    ScopedDriverSet set(Drivers());
    int checked = 0;
    std::vector<std::string> blockAligns;
    for (const auto& row : test::Manifest()) {
        if (!IsImaFixture(row)) {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto expected =
            row.Has("ref_pcm_sha256_sox") ? row["ref_pcm_sha256_sox"] : row["ref_pcm_sha256"];
        const auto ours = test::OurDecode(test::Fixture(row["file"]));
        EXPECT_EQ(ours.size(),
                  static_cast<std::size_t>(row.Int("frames") * row.Int("channels") * 2));
        EXPECT_EQ(test::Sha256Hex(ours), expected);
        blockAligns.push_back(row["block_align"]);
        ++checked;
    }
    EXPECT_GE(checked, 5);
    for (const char* align : {"256", "512", "1024"}) {
        EXPECT_NE(std::find(blockAligns.begin(), blockAligns.end(), align), blockAligns.end());
    }
}

// A file that ends inside a block decodes the whole groups its last bytes hold, as sox decodes
// it: cuts inside the header, right after it, inside a group and (stereo) between the two
// channels' halves of a group.
TEST(ImaAdpcmInterop, AFileCutInsideABlockDecodesAsSoxDecodesIt) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    const auto manifest = test::Manifest();
    for (const char* name : {"ima_sox_mono_8000.wav", "ima_sndfile_stereo_11025.wav"}) {
        const auto row =
            std::find_if(manifest.begin(), manifest.end(),
                         [&](const test::ManifestRow& r) { return r["file"] == name; });
        ASSERT_NE(row, manifest.end()) << name;
        const auto file = test::ReadFile(test::Fixture(name));
        const auto fmt = Slice(file, row->Int("fmt_offset"), row->Int("fmt_size"));
        const auto data = Slice(file, row->Int("data_offset"), row->Int("data_size"));
        const auto block = static_cast<std::size_t>(row->Int("block_align"));
        const auto header = 4 * static_cast<std::size_t>(row->Int("channels"));
        for (const std::size_t tail : {std::size_t{3}, header, header + 2, 2 * header - 4,
                                       2 * header + header / 2, block - 1}) {
            SCOPED_TRACE(testing::Message() << name << ", last block of " << tail << " bytes");
            const auto path = dir.File("cut.wav");
            const std::vector<uint8_t> cut(data.begin(),
                                           data.begin() + static_cast<long>(3 * block + tail));
            test::WriteFile(path,
                            test::BuildRiff({MakeChunk("fmt ", fmt), MakeChunk("data", cut)}));
            const auto sox = test::SoxDecode(path);
            ASSERT_FALSE(sox.empty());
            EXPECT_EQ(test::OurDecode(path), sox);
        }
    }
}

class ImaAdpcmSignals : public test::AdpcmSignalTest {};

// Our encoder against the other tools' on every signal of the set, mono and stereo, in the
// standard block of the rate: our file at every quality decodes in ffmpeg and sox without
// warnings, to the input's frames plus less than one block of silence, and sox's decode is ours
// bit for bit; ffmpeg's decode of the default's file is at least as close to the input as its
// decode of any other tool's file (ffmpeg writing the same block, sox and libsndfile the blocks
// they choose).
TEST_P(ImaAdpcmSignals, EncodesAtLeastAsCloseAsEveryOtherTool) {
    ScopedDriverSet set(Drivers());
    const auto& signal = GetParam();
    const uint32_t rate = signal.rate;
    const uint16_t channels = signal.channels;
    const auto& input = input_;
    const uint16_t blockAlign = ImaStandardBlockAlign(rate, channels);
    const auto record = ImaAdpcmRecord(rate, channels, blockAlign);
    std::vector<int16_t> standard; // ffmpeg's decode of the default's file
    test::ForEachQuality([&](EncoderQuality quality) {
        const auto ours = dir_.File("ours.wav");
        ASSERT_TRUE(test::OurEncode(input, rate, channels, record, ours));
        std::string log;
        const auto ffmpeg = test::AsSamples(test::FfmpegDecode(ours, &log));
        EXPECT_EQ(test::ToolWarnings(log), "");
        const auto sox = test::SoxDecode(ours, &log);
        EXPECT_EQ(test::ToolWarnings(log), "");
        EXPECT_EQ(test::OurDecode(ours), sox);
        EXPECT_EQ(sox.size(), ffmpeg.size() * 2);
        EXPECT_GE(ffmpeg.size(), input.size());
        EXPECT_LT(ffmpeg.size(),
                  input.size() + ImaSamplesPerBlock(blockAlign, channels) * channels);
        EXPECT_EQ(test::FindChunk(ours, "data").size % blockAlign, 0u);
        if (quality == EncoderQuality::Default) {
            standard = ffmpeg;
        }
    });
    test::ExpectAtLeastAsClose("IMA ADPCM " + signal.name, test::SnrDb(input, standard),
                               test::PeerSnrs(test::AdpcmKind::Ima, in(), blockAlign, input, dir_));
}

INSTANTIATE_TEST_SUITE_P(Set, ImaAdpcmSignals, testing::ValuesIn(test::AdpcmSignalCases()),
                         test::SignalCaseName);

} // namespace
} // namespace sonabrix

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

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

struct Encoded {
    std::string tool;
    double snr = 0;
};

// Our encoder against the other tools' on the same 30-second music-like input: our files decode
// in ffmpeg and sox without warnings, to the input's frames plus less than one block of silence,
// sox's decode is ours bit for bit, and ffmpeg's decode of ours is at least as close to the
// input as its decode of any other tool's file.
TEST(ImaAdpcmInterop, EncodesCloserToTheInputThanTheOtherTools) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    for (const auto& [rate, channels] : {std::pair<uint32_t, uint16_t>{44100, 2}, {8000, 1}}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
        const auto input = test::MusicLike(30, rate, channels);
        const auto in = dir.File("in.wav");
        test::WriteFile(in, test::BuildRiff({test::PcmFmtChunk(rate, channels, 16),
                                             MakeChunk("data", test::AsBytes(input))}));
        const uint16_t blockAlign = ImaStandardBlockAlign(rate, channels);
        const auto record = ImaAdpcmRecord(rate, channels, blockAlign);
        const auto ours = dir.File("ours.wav");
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

        const double ourSnr = test::SnrDb(input, ffmpeg);
        std::vector<Encoded> others;
        const std::string commands[][2] = {
            {"ffmpeg", "ffmpeg -nostdin -v error -y -i " + in + " -c:a adpcm_ima_wav "},
            {"sox", "sox -D " + in + " -e ima-adpcm "},
            {"libsndfile", "sndfile-convert -ima-adpcm " + in + " "}};
        for (const auto& [tool, command] : commands) {
            const auto out = dir.File(tool + ".wav");
            ASSERT_EQ(test::RunCommand(command + out).status, 0) << command;
            others.push_back({tool, test::SnrDb(input, test::AsSamples(test::FfmpegDecode(out)))});
        }
        std::printf("IMA ADPCM %u Hz %u ch, SNR of ffmpeg's decode: ours %.2f dB", rate, channels,
                    ourSnr);
        for (const auto& other : others) {
            std::printf(", %s %.2f dB", other.tool.c_str(), other.snr);
            EXPECT_GE(ourSnr, other.snr) << other.tool;
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace sonabrix

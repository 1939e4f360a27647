#include <gtest/gtest.h>

#include "EncoderTestKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "encoders/EncWAV.h"
#include "encoders/WavHeader.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using namespace test;

const std::vector<std::string> kTexts = {"title",   "album",   "artist",   "1999",
                                         "genre",   "comment", "7",        "encoder",
                                         "link to", "(c)",     "composer", "original artist"};

void SetTexts(IEncoder& e, const std::vector<std::string>& t) {
    e.Title(t[0]);
    e.Album(t[1]);
    e.Artist(t[2]);
    e.SongYear(t[3]);
    e.Genre(t[4]);
    e.Comment(t[5]);
    e.TrackNr(t[6]);
    e.EncodedBy(t[7]);
    e.LinkTo(t[8]);
    e.Copyright(t[9]);
    e.Composer(t[10]);
    e.OrigArtist(t[11]);
}

std::vector<std::string> Texts(const IEncoder& e) {
    return {e.Title(),   e.Album(),     e.Artist(), e.SongYear(),  e.Genre(),    e.Comment(),
            e.TrackNr(), e.EncodedBy(), e.LinkTo(), e.Copyright(), e.Composer(), e.OrigArtist()};
}

std::vector<uint8_t> WithExtra(std::size_t extraBytes) {
    const std::vector<uint8_t> extra = NoiseBytes(extraBytes, 9);
    return FakeRecord(kBlockTag, 2, 44100, 16, extra);
}

TEST(EncWAVHeader, FileHoldsHeaderAndDataByteForByte) {
    // The block codec with 4-byte blocks in and out passes the audio through unchanged.
    ScopedDriverSet set(BuiltInsAnd(BlockCodecDriver(4, 4, 0)));
    const struct {
        const char* name;
        std::vector<uint8_t> record; // empty: the writer's default
        bool writeHeader;
        int32_t rate;
        int16_t channels;
        int16_t bits;
        std::size_t pcmBytes;
        int32_t dataOffset; // 0: no header
    } cases[] = {
        {"default PCM record", {}, true, 44100, 2, 16, 20000, 82},
        {"50-byte record", WithExtra(32), true, 44100, 2, 16, 20000, 114},
        {"no header", {}, false, 44100, 2, 16, 20000, 0},
        {"odd data size", Pcm(22050, 1, 8), true, 22050, 1, 8, 20001, 82},
        {"odd record size", WithExtra(1), true, 44100, 2, 16, 20000, 84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("out.wav");
        const auto pcm = NoiseBytes(c.pcmBytes);
        EncWAV writer;
        if (!c.record.empty()) {
            writer.SetFormat(c.record, "format", "tag");
        }
        const std::vector<uint8_t> record(writer.FormatRecord().begin(),
                                          writer.FormatRecord().end());
        EXPECT_EQ(record, c.record.empty() ? Pcm(44100, 2, 16) : c.record);
        writer.WriteWAVHeader(c.writeHeader);
        SetTexts(writer, kTexts);

        const auto statuses = RunWriter(writer, path, pcm, c.rate, c.channels, c.bits);
        EXPECT_EQ(statuses, std::vector<int32_t>(statuses.size(), 0));
        EXPECT_EQ(writer.BytesProcessed(), static_cast<double>(c.pcmBytes));
        EXPECT_EQ(Texts(writer), kTexts);

        const auto expected = c.writeHeader ? BuildRiff({ReservedChunk(),
                                                         {"fmt ", record, std::nullopt, true},
                                                         {"data", pcm, std::nullopt, true}})
                                            : pcm;
        EXPECT_EQ(ReadFile(path), expected);
        EXPECT_EQ(test::FindChunk(path, "data"),
                  (test::ChunkLocation{c.dataOffset,
                                       c.writeHeader ? static_cast<uint32_t>(c.pcmBytes) : 0u}));
    }
}

// A WAVE_FORMAT_EXTENSIBLE record of 6 channels whose sub-format GUID names `tag`; the standard
// GUID's tail unless `standard` is false.
std::vector<uint8_t> Extensible(uint16_t tag, uint16_t bits, bool standard = true) {
    std::vector<uint8_t> extra(22);
    WriteLE16(extra, 0, bits);
    WriteLE32(extra, 2, 0x3F);
    WriteLE16(extra, 6, tag);
    const uint8_t tail[] = {0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::ranges::copy(tail, extra.begin() + 12);
    if (!standard) {
        extra[21] = 0x72;
    }
    return FakeRecord(WAVE_FORMAT_EXTENSIBLE, 6, 48000, bits, extra);
}

TEST(EncWAVHeader, Rf64SampleCountIsTheFramesWhereABlockIsOneFrame) {
    constexpr uint64_t kData = (uint64_t{6} << 30) + 24;
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        uint64_t sampleCount;
    } cases[] = {
        {"PCM, 4-byte frames", Pcm(44100, 2, 16), kData / 4},
        {"IEEE float, 8-byte frames", FakeRecord(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32), kData / 8},
        {"A-law", FakeRecord(WAVE_FORMAT_ALAW, 1, 8000, 8), kData},
        {"u-law", FakeRecord(WAVE_FORMAT_MULAW, 2, 8000, 8), kData / 2},
        {"EXTENSIBLE PCM, 24 bits in 6 channels", Extensible(WAVE_FORMAT_PCM, 24), kData / 18},
        {"EXTENSIBLE float", Extensible(WAVE_FORMAT_IEEE_FLOAT, 32), kData / 24},
        {"EXTENSIBLE of another GUID", Extensible(WAVE_FORMAT_PCM, 24, false), 0},
        {"IMA ADPCM: blocks of many frames", FakeRecord(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4), 0},
        {"a block align of 0", FakeRecord(WAVE_FORMAT_PCM, 0, 44100, 16), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = WavHeader(c.record, kData, true);
        ASSERT_EQ(header.size(), WavHeaderSize(c.record.size()));
        EXPECT_EQ(ReadLE32(header, 36) | (uint64_t{ReadLE32(header, 40)} << 32), c.sampleCount);
    }
}

TEST(EncWAVHeader, AStreamHeaderHasUnknownSizesAndTheChunkReserved) {
    const auto record = WithExtra(1);
    const auto header = StreamWavHeader(record);
    const auto expected = BuildRiff({ReservedChunk(),
                                     {"fmt ", record, std::nullopt, true},
                                     {"data", {}, kUnknownWavSize, true}});
    ASSERT_EQ(header.size(), 84u);
    std::vector<uint8_t> unknownRiff = expected;
    WriteLE32(unknownRiff, 4, kUnknownWavSize);
    EXPECT_EQ(header, unknownRiff);
}

} // namespace
} // namespace sonabrix

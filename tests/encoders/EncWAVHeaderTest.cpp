#include <gtest/gtest.h>

#include "EncoderTestKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "encoders/EncWAV.h"
#include "platform/acm/DriverRegistry.h"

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
        {"default PCM record", {}, true, 44100, 2, 16, 20000, 46},
        {"50-byte record", WithExtra(32), true, 44100, 2, 16, 20000, 78},
        {"no header", {}, false, 44100, 2, 16, 20000, 0},
        {"odd data size", Pcm(22050, 1, 8), true, 22050, 1, 8, 20001, 46},
        {"odd record size", WithExtra(1), true, 44100, 2, 16, 20000, 48},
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

        const auto expected = c.writeHeader ? BuildRiff({{"fmt ", record, std::nullopt, true},
                                                         {"data", pcm, std::nullopt, true}})
                                            : pcm;
        EXPECT_EQ(ReadFile(path), expected);
        EXPECT_EQ(test::FindChunk(path, "data"),
                  (test::ChunkLocation{c.dataOffset,
                                       c.writeHeader ? static_cast<uint32_t>(c.pcmBytes) : 0u}));
    }
}

} // namespace
} // namespace sonabrix

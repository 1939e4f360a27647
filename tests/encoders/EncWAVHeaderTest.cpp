/*
 * Checks WAV headers byte by byte, first through whole runs of the writer and then through the
 * functions that build a header from a layout. Expected files are put together from separate
 * chunks and compared with what was produced. Much of it turns on 36 bytes before the format
 * chunk: they are filler while the sizes fit 32 bits and become the ds64 chunk of RF64 when they
 * do not. Stream headers, whose sizes cannot be known, are checked last.
 */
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

// The twelve texts all differ, so a setter that stored into the wrong field would show. Their
// order is the one SetTexts and Texts use, and the three have to be changed together.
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

// Gives a record of 18 bytes plus the extra ones: 32 make the 50-byte record, and 1 makes 19
// bytes, an odd size that needs a pad byte in the file.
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
        std::optional<uint64_t> told; // the PCM the writer is told the run takes
        // Adds up the parts before the data: 12 for RIFF, 8 + 18 for the format chunk and 8 for
        // the data chunk's header make 46. A 50-byte record and a 12-byte fact chunk make 90, the
        // 19-byte record with its pad byte 60, and the reserved chunk adds 36, as in 82 and 126.
        int32_t dataOffset;           // 0: no header
        // 20000 bytes in blocks of 4 are 5000 frames.
        std::optional<uint32_t> fact; // the frames of a fact chunk, for a format other than PCM
    } cases[] = {
        // The plain layout: "fmt " of 18 bytes, the data at 46.
        {"default PCM record", {}, true, 44100, 2, 16, 20000, 20000, 46, std::nullopt},
        {"50-byte record", WithExtra(32), true, 44100, 2, 16, 20000, 20000, 90, 5000},
        {"no header", {}, false, 44100, 2, 16, 20000, 20000, 0, std::nullopt},
        {"odd data size", Pcm(22050, 1, 8), true, 22050, 1, 8, 20001, 20001, 46, std::nullopt},
        {"odd record size", WithExtra(1), true, 44100, 2, 16, 20000, 20000, 60, 5000},
        // Room for RF64's sizes where the output may reach 2 GiB or its length is not known.
        {"an input whose output may reach 2 GiB",
         {},
         true,
         44100,
         2,
         16,
         20000,
         uint64_t{1} << 31,
         82,
         std::nullopt},
        {"an input of unknown length",
         {},
         true,
         44100,
         2,
         16,
         20000,
         std::nullopt,
         82,
         std::nullopt},
        {"unknown length, 50-byte record", WithExtra(32), true, 44100, 2, 16, 20000, std::nullopt,
         126, 5000},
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
        // The header flag and the expected length are given before the run starts, because they
        // decide how much room is left ahead of the data.
        writer.ExpectedInput(c.told);
        SetTexts(writer, kTexts);

        const auto statuses = RunWriter(writer, path, pcm, c.rate, c.channels, c.bits);
        EXPECT_EQ(statuses, std::vector<int32_t>(statuses.size(), 0));
        EXPECT_EQ(writer.BytesProcessed(), static_cast<double>(c.pcmBytes));
        // The writer keeps the texts through the run, yet none of them is in the file: the chunks
        // expected below are only the reserved one, the format, the fact and the data.
        EXPECT_EQ(Texts(writer), kTexts);

        std::vector<Chunk> chunks = {{"fmt ", record, std::nullopt, true}};
        // In these cases a length that is missing or larger than the data is just what calls for
        // the reserved chunk. It goes first, since RF64 wants ds64 directly after the RIFF header.
        if (!c.told || *c.told > c.pcmBytes) {
            chunks.insert(chunks.begin(), ReservedChunk());
        }
        if (c.fact) {
            chunks.push_back(FactChunk(*c.fact));
        }
        chunks.push_back({"data", pcm, std::nullopt, true});
        const auto expected = c.writeHeader ? BuildRiff(chunks) : pcm;
        EXPECT_EQ(ReadFile(path), expected);
        // A file without a header is bare audio, so the search is expected to give offset 0 and
        // size 0.
        EXPECT_EQ(test::FindChunk(path, "data"),
                  (test::ChunkLocation{c.dataOffset,
                                       c.writeHeader ? static_cast<uint32_t>(c.pcmBytes) : 0u}));
    }
}

TEST(EncWAVHeader, TheFactChunkAndTheRf64SampleCountHoldTheFramesGiven) {
    constexpr uint64_t kLarge = (uint64_t{6} << 30) + 24;
    const auto ima = FakeRecord(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4);
    const auto pcm = Pcm(44100, 2, 16);
    // The frame counts are passed in and not worked out from the data size, hence odd ones such as
    // kLarge * 2 - 99. Either a data size or a frame count past 32 bits is enough for RF64, and
    // the fact field then holds the unknown marker if the count does not fit.
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        bool fact;
        uint64_t dataBytes;
        uint64_t frames;
        bool reserved; // the chunk for RF64's sizes
        bool rf64;
        uint32_t factField; // where there is a fact chunk
    } cases[] = {
        {"PCM, RIFF sizes", pcm, false, 4000, 1000, true, false, 0},
        {"PCM past 4 GiB", pcm, false, kLarge, kLarge / 4, true, true, 0},
        {"IMA ADPCM, RIFF sizes", ima, true, 4096, 8130, true, false, 8130},
        {"IMA ADPCM past 4 GiB", ima, true, kLarge, kLarge * 2 - 99, true, true, kUnknownWavSize},
        // 2 GiB of 4-bit mono data: sizes that fit 32 bits, frames that do not.
        {"frames past 32 bits", FakeRecord(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4), true,
         uint64_t{1} << 31, (uint64_t{1} << 32) + 5, true, true, kUnknownWavSize},
        {"plain header, PCM", pcm, false, 4000, 1000, false, false, 0},
        {"plain header, IMA ADPCM", ima, true, 4096, 8130, false, false, 8130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavLayout layout{c.record, c.fact, {}, c.reserved};
        const auto header = WavHeader(layout, c.dataBytes, true, c.frames);
        // The size depends on the layout alone, not on the byte or frame counts. A header written
        // early can thus be replaced by the final one without moving the data.
        ASSERT_EQ(header.size(), WavHeaderSize(layout));
        EXPECT_EQ(ReadLE32(header, 0), FourCC(c.rf64 ? "RF64" : "RIFF"));
        EXPECT_EQ(ReadLE32(header, 12), FourCC(c.rf64 ? "ds64" : c.reserved ? "JUNK" : "fmt "));
        if (c.rf64) {
            // The ds64 body starts at 20 with the 64-bit RIFF size, so the data size is at 28 and
            // the sample count at 36.
            EXPECT_EQ(ReadLE64(header, 28), c.dataBytes);
            EXPECT_EQ(ReadLE64(header, 36), c.frames);
        }
        // The chunk after the format starts past 12 bytes of RIFF, 36 if reserved, 8 of chunk
        // header, the record and its pad byte. For the 18-byte PCM record with the reserved chunk
        // that is 56 + 18 + 0 = 74.
        const std::size_t fact = (c.reserved ? 56 : 20) + c.record.size() + c.record.size() % 2;
        if (c.fact) {
            EXPECT_EQ(ReadLE32(header, fact), FourCC("fact"));
            EXPECT_EQ(ReadLE32(header, fact + 4), 4u);
            EXPECT_EQ(ReadLE32(header, fact + 8), c.factField);
        } else {
            EXPECT_EQ(ReadLE32(header, fact), FourCC("data"));
        }
    }
    // Sizes that need RF64 give no plain header.
    for (const auto& [dataBytes, frames] :
         {std::pair{kLarge, uint64_t{1000}}, std::pair{uint64_t{4096}, uint64_t{1} << 32}}) {
        SCOPED_TRACE(dataBytes);
        // The first pair has too many data bytes, the second too many frames: 2^32 is one more
        // than the field can hold. With no reserved chunk there is nowhere to put the 64-bit
        // sizes, so the result is empty.
        EXPECT_EQ(WavHeader({ima, true, {}, false}, dataBytes, true, frames),
                  std::vector<uint8_t>{});
    }
}

TEST(EncWAVHeader, AStreamHeaderHasUnknownSizes) {
    const auto record = WithExtra(1);
    const Chunk list{"LIST", {'I', 'N', 'F', 'O'}, std::nullopt, true};
    const auto metadata = ChunkBytes(list);
    const struct {
        const char* name;
        bool fact;
        std::vector<uint8_t> chunks;
        bool reserved;
        // The 84 bytes are 12 for RIFF, 36 reserved, 8 + 19 + 1 for the padded odd record and 8
        // for the data header; without the reserved chunk 48 remain. The fact chunk and the LIST
        // chunk add 12 each.
        std::size_t size;
    } cases[] = {
        {"no fact, no metadata", false, {}, true, 84},
        {"fact and metadata", true, metadata, true, 84 + 12 + 12},
        {"plain: no fact, no metadata", false, {}, false, 48},
        {"plain: fact and metadata", true, metadata, false, 48 + 12 + 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = StreamWavHeader({record, c.fact, c.chunks, c.reserved});
        std::vector<Chunk> chunks = {{"fmt ", record, std::nullopt, true}};
        if (c.reserved) {
            chunks.insert(chunks.begin(), ReservedChunk());
        }
        // The cases with a fact chunk are also those with metadata, so one flag adds both, the
        // fact first.
        if (c.fact) {
            chunks.push_back(FactChunk(kUnknownWavSize));
            chunks.push_back(list);
        }
        chunks.push_back({"data", {}, kUnknownWavSize, true});
        std::vector<uint8_t> expected = BuildRiff(chunks);
        // BuildRiff fills in a RIFF size from the chunks it is given. A stream's total is unknown,
        // so the field at offset 4 is overwritten with the same marker the data chunk carries.
        WriteLE32(expected, 4, kUnknownWavSize);
        ASSERT_EQ(header.size(), c.size);
        EXPECT_EQ(header, expected);
    }
}

} // namespace
} // namespace sonabrix

// The source over the other WAVE forms: RIFX byte order, RF64 and files past 4 GiB, and the
// rates it derives.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

using test::TempDir;
using enum SourceStatus;

// Appends the low `width` bytes of v, most significant first: 18 in 4 bytes becomes 00 00 00 12 in
// hex. Width must be 1 to 8, since a shift by 64 bits or more is undefined.
void PutBE(std::vector<uint8_t>& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The same with the least significant byte first: 24 in 2 bytes becomes 18 00 in hex.
void PutLE(std::vector<uint8_t>& out, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The parameter takes an array of exactly five chars, so an id of another length does not compile;
// the terminating null is not written.
void PutId(std::vector<uint8_t>& out, const char (&id)[5]) {
    out.insert(out.end(), id, id + 4);
}

// A RIFX file: an 18-byte fmt chunk of these fields, stored big-endian, then the data.
std::vector<uint8_t> Rifx(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align,
                          const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    PutId(out, "RIFX");
    // The size counts what follows it: 4 bytes of form type, 26 of fmt chunk (8 of header, 18 of
    // fields), 8 of data header and the data. For 62 data bytes that is 100.
    PutBE(out, 4 + 26 + 8 + data.size(), 4);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    PutBE(out, 18, 4);
    // Each value is paired with its width in bytes, because every field is turned round by itself.
    // The widths add up to the 18 announced above; the last field, cbSize, is 0.
    for (const auto& [v, w] : {std::pair<uint64_t, int>{tag, 2},
                               {channels, 2},
                               {8000, 4},
                               {8000u * align, 4},
                               {align, 2},
                               {bits, 2},
                               {0, 2}}) {
        PutBE(out, v, w);
    }
    PutId(out, "data");
    PutBE(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Reads on from where the source stands, so after a seek it returns the rest of the data. The
// guard turns a source that never ends into a failed comparison instead of a hang.
std::vector<uint8_t> ReadEverything(DecWAV& source, std::size_t piece) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buf(piece);
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t got = 0;
        const SourceStatus status = source.Read(buf, got);
        // Bytes are kept before the status is looked at, because the read that reports End can
        // still deliver some. A failed read may count -1, which would make the range run
        // backwards, hence the max.
        all.insert(all.end(), buf.begin(), buf.begin() + std::max(got, 0));
        if (status != Ok) {
            break;
        }
    }
    return all;
}

TEST(DecWAVForms, RifxSamplesAreHandedOutLittleEndianWhateverThePieces) {
    const auto stored = test::NoiseBytes(62, 5);
    const struct {
        const char* name;
        uint16_t tag;
        uint16_t bits;
        std::size_t width; // bytes turned round per sample; 1 when none are
    } cases[] = {
        {"16-bit PCM", WAVE_FORMAT_PCM, 16, 2},
        {"24-bit PCM, a partial last sample left out", WAVE_FORMAT_PCM, 24, 3},
        {"32-bit PCM", WAVE_FORMAT_PCM, 32, 4},
        {"32-bit float", WAVE_FORMAT_IEEE_FLOAT, 32, 4},
        {"64-bit float, a partial last sample left out", WAVE_FORMAT_IEEE_FLOAT, 64, 8},
        {"12 bits in 2 bytes", WAVE_FORMAT_PCM, 12, 2},
        {"8-bit PCM: bytes", WAVE_FORMAT_PCM, 8, 1},
        {"A-law: bytes", WAVE_FORMAT_ALAW, 8, 1},
        {"IMA ADPCM: a byte stream", WAVE_FORMAT_IMA_ADPCM, 4, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        auto expected = stored;
        // 62 bytes hold seven 8-byte samples, so 56 are turned round and 6 dropped; widths 3 and 4
        // leave 2 bytes over, and width 1 keeps everything as stored.
        const std::size_t whole = stored.size() - stored.size() % c.width;
        for (std::size_t i = 0; i < whole; i += c.width) {
            std::reverse(expected.begin() + static_cast<long>(i),
                         expected.begin() + static_cast<long>(i + c.width));
        }
        // Mono: a sample is a frame, and a part of one is no audio.
        expected.resize(whole);
        const auto path = dir.File("be.wav");
        test::WriteFile(path,
                        Rifx(c.tag, 1, c.bits, static_cast<uint16_t>((c.bits + 7) / 8), stored));
        // Pieces of 1, 5 or 7 bytes end inside a 2-byte sample, so the turning has to follow a
        // byte's offset in the data and not in the buffer; 4096 takes everything in one read.
        for (const std::size_t piece : {1u, 2u, 5u, 7u, 4096u}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            DecWAV source;
            ASSERT_EQ(source.OpenSource(path), Ok);
            const auto record = source.WFXPointer();
            EXPECT_EQ(ReadLE16(record, 0), c.tag);
            EXPECT_EQ(ReadLE32(record, 4), 8000u);
            EXPECT_EQ(source.bitspersample(), c.bits);
            EXPECT_EQ(ReadEverything(source, piece), expected);
            // After a seek to a block the samples are still whole.
            ASSERT_EQ(source.SeekTo(50, 0), Ok);
            const std::size_t align = ReadLE16(record, 12);
            // Half of 62 is 31, rounded down to a block: byte 30 for samples of 2 or 3 bytes, 28
            // for 4 and 24 for 8.
            const std::size_t from = stored.size() / 2 / align * align;
            EXPECT_EQ(
                ReadEverything(source, piece),
                std::vector<uint8_t>(expected.begin() + static_cast<long>(from), expected.end()));
        }
    }
}

// A PCM or float record with a block align or byte rate of 0 is presented with them taken
// from the channels and bits, and so is a PCM record whose block align is not one frame of
// them, with a note; other formats keep theirs.
TEST(DecWAVForms, DerivesAMissingOrDisagreeingBlockAlignAndByteRate) {
    // Valid bits, channel mask, then the sub-format GUID: the tag and the standard tail.
    const auto extensible = [](uint16_t subformat) {
        std::vector<uint8_t> ext;
        PutLE(ext, 24, 2);
        PutLE(ext, 3, 4);
        PutLE(ext, subformat, 4);
        PutLE(ext, 0x0000, 2);
        PutLE(ext, 0x0010, 2);
        // The last eight GUID bytes are a plain sequence, so one constant written from its top
        // byte down puts them in order; the fields before them are little-endian.
        PutBE(ext, 0x800000AA00389B71, 8);
        return ext;
    };
    // The derived block align is channels times whole bytes a sample, and the rate 44100 times
    // that: 3 channels of 12 bits take 3 x 2 = 6 bytes and 264600 bytes a second. A nonzero PCM
    // align that disagrees takes the stored rate with it, as where 176400 becomes 396900 for
    // 9-byte frames.
    const struct {
        const char* name;
        uint16_t tag;
        uint16_t channels;
        uint16_t bits;
        uint16_t align;
        uint32_t byteRate;
        std::vector<uint8_t> extra;
        uint16_t presentedAlign;
        uint32_t presentedRate;
        // True just where a nonzero PCM block align is overruled; filling in a 0 leaves no note.
        bool noted = false;
    } cases[] = {
        {"PCM, both 0", WAVE_FORMAT_PCM, 2, 16, 0, 0, {}, 4, 176400},
        {"PCM, block align 0", WAVE_FORMAT_PCM, 1, 8, 0, 11025, {}, 1, 11025},
        {"PCM, byte rate 0: from the block align", WAVE_FORMAT_PCM, 2, 16, 4, 0, {}, 4, 176400},
        {"12-bit PCM in 2 bytes", WAVE_FORMAT_PCM, 3, 12, 0, 0, {}, 6, 264600},
        {"float", WAVE_FORMAT_IEEE_FLOAT, 2, 64, 0, 0, {}, 16, 705600},
        {"extensible PCM", WAVE_FORMAT_EXTENSIBLE, 2, 24, 0, 0, extensible(1), 6, 264600},
        {"extensible float", WAVE_FORMAT_EXTENSIBLE, 1, 32, 0, 0, extensible(3), 4, 176400},
        {"MS ADPCM keeps its own", WAVE_FORMAT_ADPCM, 1, 4, 0, 0, {}, 0, 0},
        {"3 channels of 24 bits, block align 4",
         WAVE_FORMAT_PCM,
         3,
         24,
         4,
         176400,
         {},
         9,
         396900,
         true},
        {"block align of two frames", WAVE_FORMAT_PCM, 2, 16, 8, 352800, {}, 4, 176400, true},
        {"extensible PCM, block align of no whole frame", WAVE_FORMAT_EXTENSIBLE, 2, 24, 5, 220500,
         extensible(1), 6, 264600, true},
        {"float keeps a block align of its own",
         WAVE_FORMAT_IEEE_FLOAT,
         2,
         32,
         6,
         264600,
         {},
         6,
         264600},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = MakeWaveFormatRecord(
            {c.tag, c.channels, 44100, c.byteRate, c.align, c.bits, 0}, c.extra);
        const auto path = dir.File("rates.wav");
        test::WriteFile(
            path, test::BuildRiff({test::Chunk{"fmt ", record, std::nullopt, true},
                                   test::Chunk{"data", std::vector<uint8_t>(4410), {}, true}}));
        DecWAV source;
        ASSERT_EQ(source.OpenSource(path), Ok);
        const WAVEFORMATEX presented = ReadWaveFormat(source.WFXPointer());
        EXPECT_EQ(presented.nBlockAlign, c.presentedAlign);
        EXPECT_EQ(presented.nAvgBytesPerSec, c.presentedRate);
        EXPECT_EQ(source.Bitrate(), static_cast<int32_t>(c.presentedRate * 8));
        // Fields are corrected in place, so the extension bytes of an extensible record still have
        // to be there.
        EXPECT_EQ(source.WFXPointer().size(), record.size());
        EXPECT_EQ(source.Metadata().notes.size(), c.noted ? 1u : 0u);
    }
}

// A sparse file: the header, then `dataBytes` of zeros but for `marker` at `markerAt`.
void WriteSparse(const std::string& path, const std::vector<uint8_t>& header, uint64_t dataBytes,
                 uint64_t markerAt, const std::string& marker) {
    // The header is written first, then the file is stretched, which fills it with zeros, and the
    // marker goes in last. Opening with both in and out keeps the contents; out alone would empty
    // the file.
    test::WriteFile(path, header);
    std::filesystem::resize_file(path, header.size() + dataBytes);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(header.size() + markerAt));
    f.write(marker.data(), static_cast<std::streamsize>(marker.size()));
}

// RF64 puts 0xFFFFFFFF in the 32-bit sizes and the real ones in the ds64 chunk: three 64-bit
// numbers (file size, data size, frames of 4 bytes) and a 32-bit table count, 28 bytes in all.
std::vector<uint8_t> Rf64Header(uint64_t dataBytes) {
    std::vector<uint8_t> h;
    PutId(h, "RF64");
    PutLE(h, 0xFFFFFFFF, 4);
    PutId(h, "WAVE");
    PutId(h, "ds64");
    PutLE(h, 28, 4);
    PutLE(h, 4 + 36 + 24 + 8 + dataBytes, 8);
    PutLE(h, dataBytes, 8);
    PutLE(h, dataBytes / 4, 8);
    PutLE(h, 0, 4);
    const auto fmt = test::ChunkBytes(test::PcmFmtChunk(8000, 2, 16));
    h.insert(h.end(), fmt.begin(), fmt.end());
    PutId(h, "data");
    PutLE(h, 0xFFFFFFFF, 4);
    return h;
}

// The argument goes into the data chunk's size field as it is and need not match what the file
// will hold. The header must end with that field, as WriteSparse counts the marker's offset from
// there.
std::vector<uint8_t> RiffHeader(uint32_t dataBytes) {
    std::vector<uint8_t> h;
    PutId(h, "RIFF");
    PutLE(h, 0xFFFFFFFF, 4);
    PutId(h, "WAVE");
    const auto fmt = test::ChunkBytes(test::PcmFmtChunk(8000, 2, 16));
    h.insert(h.end(), fmt.begin(), fmt.end());
    PutId(h, "data");
    PutLE(h, dataBytes, 4);
    return h;
}

// Data past 2 and 4 GiB is reached by seeking: positions are 64-bit. The files are sparse, so
// they take no disk.
TEST(DecWAVForms, SeeksAndReadsPastFourGiB) {
    const uint64_t fiveGiB = 5ull << 30;
    const std::string marker = "markers!";
    const struct {
        const char* name;
        std::vector<uint8_t> header;
        uint64_t dataBytes;
        uint64_t fileDataBytes; // what the file holds past the header
        int32_t percent;
    } cases[] = {
        {"RF64 of 5 GiB", Rf64Header(fiveGiB), fiveGiB, fiveGiB, 90},
        {"RIFF with a data chunk of 4 GiB - 4", RiffHeader(0xFFFFFFFC), 0xFFFFFFFC, 0xFFFFFFFC, 75},
        {"RIFF streamed: 0xFFFFFFFF runs to the end of a 5 GiB file", RiffHeader(0xFFFFFFFF),
         fiveGiB, fiveGiB, 90},
        {"a data chunk claiming more than the file holds", RiffHeader(0xFFFFFFF0), 0xFFFFFFF0,
         3ull << 30, 50},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the seek should land: the share rounded to a byte, then down to a 4-byte frame. 75
        // percent of 4294967292 gives 3221225469, then 3221225468; 90 percent of 5 GiB is
        // 4831838208, more than 32 bits hold.
        const auto at = static_cast<uint64_t>(
                            std::nearbyint(static_cast<double>(c.dataBytes) * c.percent / 100.0)) /
                        4 * 4;
        const auto path = dir.File("big.wav");
        WriteSparse(path, c.header, c.fileDataBytes, at, marker);
        DecWAV source;
        ASSERT_EQ(source.OpenSource(path), Ok);
        // What the file holds, whatever the chunk claims.
        EXPECT_EQ(source.Duration(), static_cast<int32_t>(std::nearbyint(
                                         static_cast<double>(c.fileDataBytes) / 32.0)));
        ASSERT_EQ(source.SeekTo(c.percent, 0), Ok);
        // 8000 frames of 4 bytes a second make 32 bytes a millisecond.
        EXPECT_EQ(source.position(),
                  static_cast<int32_t>(std::nearbyint(static_cast<double>(at) / 32.0)));
        std::vector<uint8_t> got(marker.size());
        int32_t delivered = 0;
        EXPECT_EQ(source.Read(got, delivered), Ok);
        EXPECT_EQ(got, std::vector<uint8_t>(marker.begin(), marker.end()));
        EXPECT_FALSE(source.EndOfStream());
        // 100 percent is the end the data chunk claims, which in the last row lies past the end of
        // the file; a read there must deliver nothing.
        ASSERT_EQ(source.SeekTo(100, 0), Ok);
        EXPECT_EQ(source.Read(got, delivered), End);
        EXPECT_EQ(delivered, 0);
        EXPECT_TRUE(source.EndOfStream());
        std::filesystem::remove(path);
    }
}

} // namespace
} // namespace sonabrix

/*
 * Checks how the WAV header reader turns a file's bytes into chunk positions, a format chunk, a
 * data chunk and a little-endian format record. The input is either a fixture described by a
 * manifest row or a byte image built here, which is written to a temporary directory and read back
 * through a file handle. Expected offsets follow from the layout: 12 bytes of form header, then an
 * 8-byte header before each chunk's body. The last two tests install a counting file system before
 * opening a file, so that handle use and the amount read can be checked as well.
 */
#include "fileio/WavHeaderReader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

#include "TestSupport.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using test::BuildRiff;
using test::Chunk;
using test::TempDir;

// The offset is that of the chunk's body, not its header, so the first chunk of a plain file is at
// 12 + 8 = 20. The size leaves out the pad byte. The char[5] parameter admits just four-character
// ids: "fmt" without its trailing space does not compile.
WavChunk At(const char (&id)[5], int64_t offset, uint64_t size) {
    return {FourCC(id), offset, size};
}

// There is no explicit close because destroying the FileRef closes the handle, which the closing
// count in a later test confirms.
WavHeader ReadHeaderOf(const std::string& path) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return ReadWavHeader(file);
}

// The header of a file of these bytes, written in `dir`.
WavHeader HeaderOfBytes(const TempDir& dir, const std::vector<uint8_t>& bytes) {
    // Calls that share a directory write the same path, so a case's file lasts only until the next
    // call.
    const auto name = dir.File("header.wav");
    test::WriteFile(name, bytes);
    return ReadHeaderOf(name);
}

// The column prefix is passed apart from the id because they differ: the "fmt " chunk is described
// by fmt_offset and fmt_size.
std::optional<WavChunk> Expected(const test::ManifestRow& row, const char (&id)[5],
                                 const std::string& prefix) {
    // A row without the offset column means the chunk must not be found, so the expected value is
    // an empty optional rather than a chunk of size zero.
    if (!row.Has(prefix + "_offset")) {
        return std::nullopt;
    }
    return At(id, row.Int(prefix + "_offset"), static_cast<uint64_t>(row.Int(prefix + "_size")));
}

// The manifest's chunk column: "id@offset+size" entries separated by commas.
std::vector<WavChunk> ListedChunks(const std::string& column) {
    std::vector<WavChunk> chunks;
    std::istringstream entries(column);
    // An empty column yields no entries and so an empty list.
    for (std::string entry; std::getline(entries, entry, ',');) {
        // For "fmt @20+16" the '@' is at 4 and the '+' at 7, so the offset is the two characters
        // from 5 and the size is what follows 7. The first '@' and '+' are taken, so an id must
        // contain neither, nor a comma.
        const auto atSign = entry.find('@');
        const auto plus = entry.find('+');
        const char id[5] = {entry[0], entry[1], entry[2], entry[3], '\0'};
        chunks.push_back(At(id, std::stoll(entry.substr(atSign + 1, plus - atSign - 1)),
                            std::stoull(entry.substr(plus + 1))));
    }
    return chunks;
}

TEST(WavHeaderReader, FindsTheChunksOfEveryFixture) {
    const auto rows = test::Manifest();
    // Stops a missing or shortened manifest from passing with few or no rows checked.
    ASSERT_GT(rows.size(), 40u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row["file"]);
        const auto file = test::Fixture(row["file"]);
        const auto bytes = test::ReadFile(file);
        const WavHeader header = ReadHeaderOf(file);
        EXPECT_EQ(header.format, Expected(row, "fmt ", "fmt"));
        EXPECT_EQ(header.data, Expected(row, "data", "data"));
        // The manifest lists the chunks of any RIFF form; only a WAVE form has them read.
        const bool wave = bytes.size() >= 12 && ReadLE32(bytes, 8) == FourCC("WAVE");
        // The form type sits at bytes 8 to 11, hence the length test of 12 before it is read.
        EXPECT_EQ(header.chunks, wave ? ListedChunks(row["chunks"]) : std::vector<WavChunk>{});
        // A list left empty because the form is not WAVE still counts as complete.
        EXPECT_TRUE(header.listComplete);
    }
}

// Takes the first vector by value, so a caller's named vector, such as the AVI form below, is left
// unchanged.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WavHeaderReader, Layouts) {
    const Chunk fmt = test::PcmFmtChunk(8000, 1, 16);
    const Chunk data{"data", std::vector<uint8_t>(10, 1), std::nullopt, true};
    const Chunk odd{"JUNK", std::vector<uint8_t>(3, 7), std::nullopt, true};
    // The LIST body is a whole data chunk, 8 bytes of header and 10 of content, which gives the
    // expected size of 18.
    const Chunk nested{"LIST", test::ChunkBytes(data), std::nullopt, true};
    // The third field replaces the size written in the chunk's header, so a header can claim far
    // more than the bytes that follow it.
    const Chunk huge{"LIST", std::vector<uint8_t>(4), 0xFFFFFFF0u, true};
    const Chunk truncatedData{"data", std::vector<uint8_t>(10, 1), 1000u, true};
    // The 17- and 14-byte chunks lie on either side of the 16 bytes a record needs. The odd one
    // also needs padding: 20 + 17 + 1 + 8 puts the data at 46.
    const Chunk fmt17{"fmt ", std::vector<uint8_t>(17, 9), std::nullopt, true};
    const Chunk fmt14{"fmt ", std::vector<uint8_t>(14, 9), std::nullopt, true};
    const Chunk fmtClaiming4GiB{"fmt ", std::vector<uint8_t>(24, 9), 0xFFFFFFF0u, false};
    const auto aviForm = BuildRiff({fmt, data}, "AVI ");
    // Offsets in the second RIFF are shifted by this length. The AVI form takes 12 + 24 + 18 = 54
    // bytes, so the data is expected at 74 and the format at 92.
    const auto avi = static_cast<int64_t>(aviForm.size());

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<WavChunk> chunks;
        std::optional<WavChunk> format;
        std::optional<WavChunk> data;
        std::size_t record; // the record's length
    } cases[] = {
        {"fmt then data",
         BuildRiff({fmt, data}),
         {At("fmt ", 20, 16), At("data", 44, 10)},
         At("fmt ", 20, 16),
         At("data", 44, 10),
         18},
        {"fmt after data",
         BuildRiff({data, fmt}),
         {At("data", 20, 10), At("fmt ", 38, 16)},
         At("fmt ", 38, 16),
         At("data", 20, 10),
         18},
        {"case-sensitive ids",
         BuildRiff({Chunk{"FMT ", fmt.data, std::nullopt, true},
                    Chunk{"Data", data.data, std::nullopt, true}}),
         {At("FMT ", 20, 16), At("Data", 44, 10)},
         std::nullopt,
         std::nullopt,
         0},
        {"odd chunk is skipped with its pad byte",
         BuildRiff({fmt, odd, data}),
         {At("fmt ", 20, 16), At("JUNK", 44, 3), At("data", 56, 10)},
         At("fmt ", 20, 16),
         At("data", 56, 10),
         18},
        {"chunk nested in a LIST is not entered",
         BuildRiff({fmt, nested}),
         {At("fmt ", 20, 16), At("LIST", 44, 18)},
         At("fmt ", 20, 16),
         std::nullopt,
         18},
        {"a chunk running past the file ends the walk",
         BuildRiff({fmt, huge, data}),
         {At("fmt ", 20, 16), At("LIST", 44, 0xFFFFFFF0u)},
         At("fmt ", 20, 16),
         std::nullopt,
         18},
        {"the data may run past the file",
         BuildRiff({fmt, truncatedData}),
         {At("fmt ", 20, 16), At("data", 44, 1000)},
         At("fmt ", 20, 16),
         At("data", 44, 1000),
         18},
        {"the first RIFF of form WAVE is used",
         Concat(aviForm, BuildRiff({data, fmt})),
         {At("data", avi + 20, 10), At("fmt ", avi + 38, 16)},
         At("fmt ", avi + 38, 16),
         At("data", avi + 20, 10),
         18},
        {"header only", BuildRiff({}), {}, std::nullopt, std::nullopt, 0},
        {"empty file", {}, {}, std::nullopt, std::nullopt, 0},
        {"a chunk header cut short",
         Concat(BuildRiff({fmt}), {'d', 'a', 't', 'a', 10}),
         {At("fmt ", 20, 16)},
         At("fmt ", 20, 16),
         std::nullopt,
         18},
        {"a 17-byte fmt chunk gives 18 bytes",
         BuildRiff({fmt17, data}),
         {At("fmt ", 20, 17), At("data", 46, 10)},
         At("fmt ", 20, 17),
         At("data", 46, 10),
         18},
        {"a fmt chunk under 16 bytes gives no record",
         BuildRiff({fmt14, data}),
         {At("fmt ", 20, 14), At("data", 42, 10)},
         At("fmt ", 20, 14),
         At("data", 42, 10),
         0},
        {"a fmt chunk claiming 4 GiB gives the largest record",
         BuildRiff({data, fmtClaiming4GiB}),
         {At("data", 20, 10), At("fmt ", 38, 0xFFFFFFF0u)},
         At("fmt ", 38, 0xFFFFFFF0u),
         At("data", 20, 10),
         kWaveFormatSize + 0xFFFF},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavHeader header = HeaderOfBytes(dir, c.bytes);
        EXPECT_EQ(header.chunks, c.chunks);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.data, c.data);
        // Must stop the test on a mismatch, since the comparisons below step through the record by
        // the expected length.
        ASSERT_EQ(header.record.size(), c.record);
        if (c.format && c.record > 0) {
            // The chunk's bytes as far as the file and the record go (a 16- or 17-byte chunk
            // supplies no cbSize), then zeros.
            const auto from = static_cast<std::size_t>(c.format->offset);
            // The smallest limit wins. A 17-byte chunk gives min(18, 16, ...) = 16, leaving two
            // zero bytes. The chunk claiming 4 GiB starts at 38 in a 62-byte file, so 24 bytes are
            // compared and the other 65529 of the 65553 must be zero.
            const std::size_t stored =
                std::min({c.record, c.format->size < 18 ? std::size_t{16} : c.record,
                          c.bytes.size() - from});
            const std::vector<uint8_t> fileBytes(c.bytes.begin() + static_cast<long>(from),
                                                 c.bytes.begin() +
                                                     static_cast<long>(from + stored));
            // Only the first range has an end, so the record must be at least as long as the
            // stored bytes; stored never exceeds the length asserted above.
            EXPECT_TRUE(std::equal(fileBytes.begin(), fileBytes.end(), header.record.begin()));
            EXPECT_TRUE(std::all_of(header.record.begin() + static_cast<long>(stored),
                                    header.record.end(), [](uint8_t b) { return b == 0; }));
        }
    }
}

// Bytes of a header written field by field, as another form's writer lays them out.
class Image {
public:
    // Copies four characters and leaves out the terminator. Like the other writers it returns the
    // image, so calls chain in file order.
    Image& Id(const char (&id)[5]) {
        bytes_.insert(bytes_.end(), id, id + 4);
        return *this;
    }
    // Lowest byte first: 8000 is 0x1F40, so a width of 4 gives 40 1F 00 00. The width may be at
    // most 8, as a shift of 64 bits or more is undefined.
    Image& LE(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    // Highest byte first: 8000 with a width of 4 gives 00 00 1F 40.
    Image& BE(uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    Image& Zeros(std::size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    // Returns a copy, so the result of a chain on a temporary Image outlives that temporary.
    std::vector<uint8_t> bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The little-endian record of a 16-byte PCM fmt chunk, and the same fields stored big-endian.
const std::vector<uint8_t> kPcmRecord = MakeSampleRecord(8000, 2, 16);
// In order: tag, channels, sample rate, bytes per second, block size and bits per sample. A block
// is 2 channels of 2 bytes, 4 in all, and 8000 of them make 32000 bytes per second.
Image& BigEndianPcmFields(Image& image) {
    return image.BE(1, 2).BE(2, 2).BE(8000, 4).BE(32000, 4).BE(4, 2).BE(16, 2);
}

// An RF64 (or BW64) file: its ds64 chunk, with a table of `table` entries, then a fmt chunk
// and a data chunk whose header says 0xFFFFFFFF and that holds 10 bytes.
std::vector<uint8_t> Rf64(const char (&id)[5], uint64_t dataSize,
                          const std::vector<std::pair<std::string, uint64_t>>& table,
                          const std::vector<uint8_t>& between = {}) {
    Image image;
    // The body has 8 + 8 + 8 + 4 = 28 fixed bytes plus 12 per table entry, a 4-byte id and an
    // 8-byte size. With one entry it is 40 bytes long.
    image.Id(id).LE(0xFFFFFFFF, 4).Id("WAVE").Id("ds64").LE(28 + 12 * table.size(), 4);
    image.LE(0, 8).LE(dataSize, 8).LE(0, 8).LE(table.size(), 4);
    for (const auto& [chunkId, size] : table) {
        // Reading the id as little-endian and writing it back the same way keeps its four letters
        // in order.
        image.LE(ReadLE32(std::vector<uint8_t>(chunkId.begin(), chunkId.end()), 0), 4).LE(size, 8);
    }
    auto bytes = image.bytes();
    // These bytes fall after ds64 and before fmt, so a chunk here must be sized correctly for the
    // walk to reach the format and the data.
    bytes.insert(bytes.end(), between.begin(), between.end());
    const auto fmt = test::ChunkBytes(test::PcmFmtChunk(8000, 2, 16));
    bytes.insert(bytes.end(), fmt.begin(), fmt.end());
    const auto data = Image().Id("data").LE(0xFFFFFFFF, 4).Zeros(10).bytes();
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST(WavHeaderReader, Forms) {
    Image rifx;
    // 44 counts what follows the size field: 4 for the form type, 24 for the fmt chunk and 16 for
    // the data chunk.
    rifx.Id("RIFX").BE(44, 4).Id("WAVE").Id("fmt ").BE(16, 4);
    BigEndianPcmFields(rifx).Id("data").BE(8, 4).Zeros(8);

    // A 24-bit extensible record as sox writes it big-endian: valid bits, mask and the
    // sub-format's tag turned round, the rest of its GUID as in RIFF.
    Image rifxExtensible;
    rifxExtensible.Id("RIFX").BE(68, 4).Id("WAVE").Id("fmt ").BE(40, 4);
    rifxExtensible.BE(0xFFFE, 2).BE(2, 2).BE(48000, 4).BE(288000, 4).BE(6, 2).BE(24, 2);
    rifxExtensible.BE(22, 2).BE(20, 2).BE(3, 4).BE(1, 2).LE(0, 2).LE(0, 2).LE(0x0010, 2);
    rifxExtensible.LE(0x719B3800AA000080, 8).Id("data").BE(0, 4);
    // The base record is patched field by field into the extensible one. Its first 18 bytes, the
    // 14 of the first tail and the 8 of the GUID's end make 40, the size of the fmt chunk.
    auto extensibleRecord = MakeSampleRecord(48000, 2, 24);
    WriteLE16(extensibleRecord, 0, WAVE_FORMAT_EXTENSIBLE);
    WriteLE16(extensibleRecord, 14, 24);
    WriteLE32(extensibleRecord, 8, 288000);
    WriteLE16(extensibleRecord, 12, 6);
    WriteLE16(extensibleRecord, 16, 22);
    const auto tail = Image().LE(20, 2).LE(3, 4).LE(1, 2).LE(0, 2).LE(0, 2).LE(0x0010, 2).bytes();
    extensibleRecord.insert(extensibleRecord.end(), tail.begin(), tail.end());
    const auto guidTail = Image().LE(0x719B3800AA000080, 8).bytes();
    extensibleRecord.insert(extensibleRecord.end(), guidTail.begin(), guidTail.end());

    // IMA ADPCM: the extension's samples per block is a word.
    Image rifxIma;
    rifxIma.Id("RIFX").BE(48, 4).Id("WAVE").Id("fmt ").BE(20, 4);
    // A 256-byte mono block holds a 4-byte header and 252 bytes of two samples each, plus one
    // sample in the header: 505. The rate is 8000 * 256 / 505, cut to 4055.
    rifxIma.BE(0x11, 2).BE(1, 2).BE(8000, 4).BE(4055, 4).BE(256, 2).BE(4, 2).BE(2, 2).BE(505, 2);
    rifxIma.Id("data").BE(0, 4);
    const auto imaRecord = Image()
                               .LE(0x11, 2)
                               .LE(1, 2)
                               .LE(8000, 4)
                               .LE(4055, 4)
                               .LE(256, 2)
                               .LE(4, 2)
                               .LE(2, 2)
                               .LE(505, 2)
                               .bytes();

    Image riffToTheEnd;
    riffToTheEnd.Id("RIFF").LE(0xFFFFFFFF, 4).Id("WAVE");
    const auto fmtBytes = test::ChunkBytes(test::PcmFmtChunk(8000, 2, 16));
    auto streamed = Concat(riffToTheEnd.bytes(), fmtBytes);
    // In a plain RIFF there is no ds64 to supply the size, so the expected 12 is the count of
    // bytes left after offset 44.
    streamed = Concat(streamed, Image().Id("data").LE(0xFFFFFFFF, 4).Zeros(12).bytes());

    // The body is 4 bytes but the header does not say so. The same bytes serve with and without a
    // ds64 table entry, which alone decides whether the walk gets past them.
    const auto junk = Image().Id("JUNK").LE(0xFFFFFFFF, 4).Zeros(4).bytes();
    // Needs more than 32 bits, so a size cut to 32 bits would show. The file holds just 10 data
    // bytes, yet the size from ds64 is expected unchanged.
    const uint64_t fiveGiB = 5ull << 30;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        WavForm form;
        std::vector<WavChunk> chunks;
        std::vector<uint8_t> record;
    } cases[] = {
        {"RIFX: big-endian sizes and fields",
         rifx.bytes(),
         WavForm::Rifx,
         {At("fmt ", 20, 16), At("data", 44, 8)},
         kPcmRecord},
        {"RIFX extensible: the extension's fields too",
         rifxExtensible.bytes(),
         WavForm::Rifx,
         {At("fmt ", 20, 40), At("data", 68, 0)},
         extensibleRecord},
        {"RIFX IMA ADPCM: the extension's words",
         rifxIma.bytes(),
         WavForm::Rifx,
         {At("fmt ", 20, 20), At("data", 48, 0)},
         imaRecord},
        {"RF64: the data size from ds64, past 4 GiB",
         Rf64("RF64", fiveGiB, {}),
         WavForm::Rf64,
         {At("ds64", 20, 28), At("fmt ", 56, 16), At("data", 80, fiveGiB)},
         kPcmRecord},
        {"BW64 with a table: a chunk before the data sized by its entry",
         Rf64("BW64", 10, {{"JUNK", 4}}, junk),
         WavForm::Rf64,
         {At("ds64", 20, 40), At("JUNK", 68, 4), At("fmt ", 80, 16), At("data", 104, 10)},
         kPcmRecord},
        {"RF64 without an entry for a chunk: its 0xFFFFFFFF ends the walk",
         Rf64("RF64", 10, {}, junk),
         WavForm::Rf64,
         {At("ds64", 20, 28), At("JUNK", 56, 0xFFFFFFFF)},
         {}},
        {"RIFF with 0xFFFFFFFF sizes: the data runs to the end of the file",
         streamed,
         WavForm::Riff,
         {At("fmt ", 20, 16), At("data", 44, 12)},
         kPcmRecord},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavHeader header = HeaderOfBytes(dir, c.bytes);
        EXPECT_EQ(header.form, c.form);
        EXPECT_EQ(header.chunks, c.chunks);
        // The record is expected little-endian whatever the file's byte order, and empty when the
        // walk ends before the fmt chunk.
        EXPECT_EQ(header.record, c.record);
    }
}

TEST(WavHeaderReader, ListsAtMostItsLimitAndStillFindsTheData) {
    // Empty chunks fill the list exactly, so the format, the data and the LIST after them all fall
    // past the limit.
    std::vector<Chunk> chunks(kMaxListedChunks, Chunk{"JUNK", {}, std::nullopt, true});
    chunks.push_back(test::PcmFmtChunk(8000, 1, 16));
    chunks.push_back(Chunk{"data", {1, 2}, std::nullopt, true});
    chunks.push_back(Chunk{"LIST", {}, std::nullopt, true});
    TempDir dir;
    const auto name = dir.File("many.wav");
    test::WriteFile(name, BuildRiff(chunks));
    const WavHeader header = ReadHeaderOf(name);
    EXPECT_EQ(header.chunks.size(), kMaxListedChunks);
    EXPECT_FALSE(header.listComplete);
    // Each empty chunk takes only its 8-byte header, and the last 8 is the header of fmt itself.
    // The data body follows 16 bytes of format and another 8 of header, hence the 24 below.
    const auto fmtAt = static_cast<int64_t>(12 + 8 * kMaxListedChunks + 8);
    EXPECT_EQ(header.format, At("fmt ", fmtAt, 16));
    EXPECT_EQ(header.data, At("data", fmtAt + 24, 2));
    EXPECT_EQ(header.record.size(), kWaveFormatSize);
}

TEST(WavHeaderReader, ReadsThroughTheFileItIsGivenAndClosesNothing) {
    TempDir dir;
    test::FaultyFileSystem fs;
    {
        // Declared before the FileRefs so that it is destroyed after them; the close at the end of
        // the block then still goes through fs and is counted.
        platform::ScopedFileSystem scope(fs);
        FileRef closed;
        // A FileRef that was never opened gives an empty header rather than a failure.
        const WavHeader none = ReadWavHeader(closed);
        EXPECT_TRUE(none.chunks.empty());
        EXPECT_FALSE(none.format || none.data);
        FileRef file = OpenFileHandle(test::Fixture("pcm_s16_mono_8000.wav"), GENERIC_READ,
                                      FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(ReadWavHeader(file).data, At("data", 44, 48000));
        EXPECT_TRUE(file.IsOpen());
        // One open in all: reading neither opened the empty FileRef nor reopened the file it was
        // given.
        EXPECT_EQ(fs.opens, 1);
        EXPECT_EQ(fs.closes, 0);
    }
    // The single close comes from the FileRef's destruction at the end of the block, not from the
    // reader.
    EXPECT_EQ(fs.closes, 1);
}

// A file that holds no form is told by its head: zeros or text are no chunks to walk.
TEST(WavHeaderReader, TellsAFileOfNoFormByItsHead) {
    TempDir dir;
    const std::vector<uint8_t> zeros(1 << 20, 0);
    const std::vector<uint8_t> text(1 << 20, uint8_t{'x'});
    // The JUNK chunk takes 12 bytes, so the RIFF header starts at offset 12 and a check of the
    // first four bytes alone would miss it.
    const auto junkThenWave = Concat(Image().Id("JUNK").LE(4, 4).Zeros(4).bytes(),
                                     test::ReadFile(test::Fixture("pcm_s16_mono_8000.wav")));
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool holds;
    } cases[] = {
        {"zeros", zeros, false}, {"text", text, false}, {"junk then wave", junkThenWave, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        test::WriteFile(path, c.bytes);
        // A new counter for each case, created after the file is written, so reads do not add up
        // across cases.
        test::FaultyFileSystem fs;
        platform::ScopedFileSystem scope(fs);
        FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(HoldsWaveForm(file), c.holds);
        // Against files of 1 MiB, this bound fails if the check scans the contents instead of
        // deciding from the head.
        EXPECT_LT(fs.BytesRead(), 4096);
        CloseFileHandle(file);
    }
}

} // namespace
} // namespace sonabrix

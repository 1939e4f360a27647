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

WavChunk At(const char (&id)[5], int64_t offset, uint64_t size) {
    return {FourCC(id), offset, size};
}

WavHeader ReadHeaderOf(const std::string& path) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return ReadWavHeader(file);
}

std::optional<WavChunk> Expected(const test::ManifestRow& row, const char (&id)[5],
                                 const std::string& prefix) {
    if (!row.Has(prefix + "_offset")) {
        return std::nullopt;
    }
    return At(id, row.Int(prefix + "_offset"), static_cast<uint64_t>(row.Int(prefix + "_size")));
}

// The manifest's chunk column: "id@offset+size" entries separated by commas.
std::vector<WavChunk> ListedChunks(const std::string& column) {
    std::vector<WavChunk> chunks;
    std::istringstream entries(column);
    for (std::string entry; std::getline(entries, entry, ',');) {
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
        EXPECT_EQ(header.chunks, wave ? ListedChunks(row["chunks"]) : std::vector<WavChunk>{});
        EXPECT_TRUE(header.listComplete);
    }
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WavHeaderReader, Layouts) {
    const Chunk fmt = test::PcmFmtChunk(8000, 1, 16);
    const Chunk data{"data", std::vector<uint8_t>(10, 1), std::nullopt, true};
    const Chunk odd{"JUNK", std::vector<uint8_t>(3, 7), std::nullopt, true};
    const Chunk nested{"LIST", test::ChunkBytes(data), std::nullopt, true};
    const Chunk huge{"LIST", std::vector<uint8_t>(4), 0xFFFFFFF0u, true};
    const Chunk truncatedData{"data", std::vector<uint8_t>(10, 1), 1000u, true};
    const Chunk fmt17{"fmt ", std::vector<uint8_t>(17, 9), std::nullopt, true};
    const Chunk fmt14{"fmt ", std::vector<uint8_t>(14, 9), std::nullopt, true};
    const Chunk fmtClaiming4GiB{"fmt ", std::vector<uint8_t>(24, 9), 0xFFFFFFF0u, false};
    const auto aviForm = BuildRiff({fmt, data}, "AVI ");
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
        const auto name = dir.File("layout.wav");
        test::WriteFile(name, c.bytes);
        const WavHeader header = ReadHeaderOf(name);
        EXPECT_EQ(header.chunks, c.chunks);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.data, c.data);
        ASSERT_EQ(header.record.size(), c.record);
        if (c.format && c.record > 0) {
            // The chunk's bytes as far as the file and the record go (a 16- or 17-byte chunk
            // supplies no cbSize), then zeros.
            const auto from = static_cast<std::size_t>(c.format->offset);
            const std::size_t stored =
                std::min({c.record, c.format->size < 18 ? std::size_t{16} : c.record,
                          c.bytes.size() - from});
            const std::vector<uint8_t> fileBytes(c.bytes.begin() + static_cast<long>(from),
                                                 c.bytes.begin() +
                                                     static_cast<long>(from + stored));
            EXPECT_TRUE(std::equal(fileBytes.begin(), fileBytes.end(), header.record.begin()));
            EXPECT_TRUE(std::all_of(header.record.begin() + static_cast<long>(stored),
                                    header.record.end(), [](uint8_t b) { return b == 0; }));
        }
    }
}

TEST(WavHeaderReader, ListsAtMostItsLimitAndStillFindsTheData) {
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
    const auto fmtAt = static_cast<int64_t>(12 + 8 * kMaxListedChunks + 8);
    EXPECT_EQ(header.format, At("fmt ", fmtAt, 16));
    EXPECT_EQ(header.data, At("data", fmtAt + 24, 2));
    EXPECT_EQ(header.record.size(), kWaveFormatSize);
}

TEST(WavHeaderReader, ReadsThroughTheFileItIsGivenAndClosesNothing) {
    TempDir dir;
    test::FaultyFileSystem fs;
    {
        platform::ScopedFileSystem scope(fs);
        FileRef closed;
        const WavHeader none = ReadWavHeader(closed);
        EXPECT_TRUE(none.chunks.empty());
        EXPECT_FALSE(none.format || none.data);
        FileRef file = OpenFileHandle(test::Fixture("pcm_s16_mono_8000.wav"), GENERIC_READ,
                                      FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(ReadWavHeader(file).data, At("data", 44, 48000));
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(fs.opens, 1);
        EXPECT_EQ(fs.closes, 0);
    }
    EXPECT_EQ(fs.closes, 1);
}

} // namespace
} // namespace sonabrix

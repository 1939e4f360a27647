/*
 * Checks the offset and size that FindRiffChunk reports for a chunk id, against the fixtures'
 * manifest, hand-built layouts and unusable input. Offsets run from the start of the file to the
 * chunk's payload, past its 8-byte header, and a default ChunkLocation stands for not found. The
 * layouts are built as bytes, written to a temporary file and searched once for "fmt " and once
 * for "data".
 */
#include "fileio/FindRiffChunk.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace sonabrix {
namespace {

using test::BuildRiff;
using test::Chunk;
using test::TempDir;

// A row with no offset under the prefix expects the chunk not to be found; the size is read only
// when the offset is there.
ChunkLocation Expected(const test::ManifestRow& row, const std::string& prefix) {
    if (!row.Has(prefix + "_offset")) {
        return {};
    }
    return {static_cast<int32_t>(row.Int(prefix + "_offset")),
            static_cast<uint32_t>(row.Int(prefix + "_size"))};
}

TEST(FindRiffChunk, LocatesTheChunksOfEveryFixture) {
    const auto rows = test::Manifest();
    // Without this an empty manifest would let the loop pass with nothing checked.
    ASSERT_GT(rows.size(), 40u);
    for (const auto& row : rows) {
        const auto file = test::Fixture(row["file"]);
        EXPECT_EQ(FindRiffChunk(file, "fmt "), Expected(row, "fmt")) << row["file"];
        EXPECT_EQ(FindRiffChunk(file, "data"), Expected(row, "data")) << row["file"];
    }
}

TEST(FindRiffChunk, CanonicalHeader) {
    const auto file = test::Fixture("pcm_s16_mono_8000.wav");
    EXPECT_EQ(FindRiffChunk(file, "fmt "), (ChunkLocation{20, 16}));
    // 12 bytes of form header, 8 of chunk header and 16 of format put the next chunk at 36 and its
    // payload at 44.
    EXPECT_EQ(FindRiffChunk(file, "data"), (ChunkLocation{44, 48000}));
}

struct LayoutCase {
    const char* name;
    std::vector<uint8_t> bytes;
    ChunkLocation fmt;
    ChunkLocation data;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FindRiffChunk, Layouts) {
    const Chunk fmt = test::PcmFmtChunk(8000, 1, 16);
    const Chunk data{"data", std::vector<uint8_t>(10, 1), std::nullopt, true};
    // After the fmt chunk its payload takes 44 to 46 and the pad byte 47, so the data header
    // starts at 48 and the data at 56.
    const Chunk odd{"JUNK", std::vector<uint8_t>(3, 7), std::nullopt, true};
    const Chunk nested{"LIST", test::ChunkBytes(data), std::nullopt, true};
    // A 32-bit sum would wrap here: 44 + 0xFFFFFFF0 gives 28, back inside the fmt chunk, and the
    // search would go on from there instead of ending.
    const Chunk huge{"LIST", std::vector<uint8_t>(4), 0xFFFFFFF0u, true};
    const Chunk truncatedData{"data", std::vector<uint8_t>(10, 1), 1000u, true};
    const auto aviForm = BuildRiff({fmt, data}, "AVI ");

    // In the case with two forms, data comes first: its payload is 12 + 8 = 20 bytes into the
    // second form, and that of fmt 20 + 10 + 8 = 38, both on top of the size of the AVI form.
    const LayoutCase cases[] = {
        {"case-sensitive ids",
         BuildRiff({Chunk{"FMT ", fmt.data, std::nullopt, true},
                    Chunk{"Data", data.data, std::nullopt, true}}),
         {},
         {}},
        {"odd chunk is skipped with its pad byte", BuildRiff({fmt, odd, data}), {20, 16}, {56, 10}},
        {"chunk nested in a LIST is not entered", BuildRiff({fmt, nested}), {20, 16}, {}},
        {"a chunk running past the file ends the search",
         BuildRiff({fmt, huge, data}),
         {20, 16},
         {}},
        {"the sought chunk may run past the file",
         BuildRiff({fmt, truncatedData}),
         {20, 16},
         {44, 1000}},
        {"the first RIFF of form WAVE is used",
         Concat(aviForm, BuildRiff({data, fmt})),
         {static_cast<int32_t>(aviForm.size()) + 38, 16},
         {static_cast<int32_t>(aviForm.size()) + 20, 10}},
        {"header only", BuildRiff({}), {}, {}},
        {"empty file", {}, {}, {}},
        {"a chunk header cut short",
         Concat(BuildRiff({fmt}), {'d', 'a', 't', 'a', 10}),
         {20, 16},
         {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto name = dir.File("layout.wav");
        test::WriteFile(name, c.bytes);
        EXPECT_EQ(FindRiffChunk(name, "fmt "), c.fmt) << c.name;
        EXPECT_EQ(FindRiffChunk(name, "data"), c.data) << c.name;
    }
}

TEST(FindRiffChunk, MissingFileAndBadIdsFindNothing) {
    TempDir dir;
    EXPECT_EQ(FindRiffChunk(dir.File("missing.wav"), "data"), ChunkLocation{});
    const auto file = test::Fixture("pcm_s16_mono_8000.wav");
    // An id has exactly four characters: three or five match nothing, although the file has a "fmt
    // " chunk.
    EXPECT_EQ(FindRiffChunk(file, "fmt"), ChunkLocation{});
    EXPECT_EQ(FindRiffChunk(file, "fmt  "), ChunkLocation{});
}

TEST(FindRiffChunk, ClosesWhatItOpens) {
    test::FaultyFileSystem fs;
    {
        platform::ScopedFileSystem scope(fs);
        FindRiffChunk(test::Fixture("struct_no_data.wav"), "data");
        FindRiffChunk(test::Fixture("pcm_s16_mono_8000.wav"), "data");
    }
    EXPECT_EQ(fs.opens, 2);
    EXPECT_EQ(fs.closes, 2);
}

} // namespace
} // namespace sonabrix

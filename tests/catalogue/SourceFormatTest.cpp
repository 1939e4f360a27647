/*
 * Checks reading the fixed 18-byte format record from a WAV file and looking up its tag among a
 * catalogue's stored formats. The first three tests call ReadSourceFormat alone, on fixtures and
 * on RIFF files built chunk by chunk. The last two go through Identify, which chains that read to
 * FindSourceTag, first with fake drivers and then with the built-in codecs. Both refresh the
 * catalogue before searching it, with the drivers already in place.
 */
#include "catalogue/SourceFormat.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <sonabrix/Names.h>

#include "FakeDrivers.h"
#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using test::Chunk;
using test::FakeRecord;
using test::MakeFakeDriver;
using Drivers = std::vector<std::shared_ptr<const AcmDriver>>;
using Record = std::array<uint8_t, kWaveFormatSize>;

constexpr uint16_t kSentinelTag = 0x7777;

// Copies at most n bytes; a request beyond the end of the span yields the whole span rather than
// reading past it.
std::vector<uint8_t> Bytes(std::span<const uint8_t> from, std::size_t n) {
    return {from.begin(), from.begin() + static_cast<long>(std::min(n, from.size()))};
}

// A WAV file whose fmt chunk holds the first fmtBytes bytes of a record of this tag.
void WriteWav(const std::string& path, uint16_t tag, std::size_t fmtBytes = kWaveFormatSize) {
    const auto fmt = Bytes(FakeRecord(tag, 1, 8000, 16), fmtBytes);
    test::WriteFile(path, test::BuildRiff({Chunk{"fmt ", fmt, std::nullopt, true},
                                           Chunk{"data", {1, 2, 3, 4}, std::nullopt, true}}));
}

// What the control reports for a file after `last`: the tag of its record looked up in the
// catalogue (a record that cannot be read as tag 0), `last` when no stored format has it.
SourceTag Identify(const Catalogue& catalogue, const std::string& file, const SourceTag& last) {
    // Zeroed first because the result of the read is ignored: when the read fails, the record
    // still holds zeros and the lookup runs with tag 0.
    Record record{};
    ReadSourceFormat(file, record);
    return FindSourceTag(catalogue, ReadLE16(record, 0)).value_or(last);
}

// A tag no real codec offers, so that a lookup that finds nothing shows as values unchanged.
const SourceTag kSentinel{"Sentinel", kSentinelTag};

TEST(ReadSourceFormat, ReadsTheFixedPartOfEveryFixturesFmtChunk) {
    for (const auto& row : test::Manifest()) {
        SCOPED_TRACE(row["file"]);
        const auto path = test::Fixture(row["file"]);
        Record record;
        // The filler exposes bytes that ReadSourceFormat leaves unwritten: a 16-byte fmt chunk
        // must still give a record ending in two zero bytes, not 0xAA.
        record.fill(0xAA);
        const int32_t result = ReadSourceFormat(path, record);
        if (row["expect"] == "reject") {
            EXPECT_EQ(result, 1);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(ReadLE16(record, 0), row.Int("wFormatTag"));
        // The raw comparison below cannot serve here, since the record holds the fields in the
        // opposite byte order to the file: a rate of 44100 is stored as 00 00 AC 44 and must
        // arrive as 44 AC 00 00.
        if (row["form"] == "RIFX") {
            // Stored big-endian, read with its fields turned little-endian.
            EXPECT_EQ(ReadLE16(record, 2), row.Int("channels"));
            EXPECT_EQ(ReadLE32(record, 4), row.Int("sample_rate"));
            EXPECT_EQ(ReadLE32(record, 8), row.Int("avg_bytes_per_sec"));
            EXPECT_EQ(ReadLE16(record, 12), row.Int("block_align"));
            EXPECT_EQ(ReadLE16(record, 14), row.Int("bits_per_sample"));
            continue;
        }
        const auto bytes = test::ReadFile(path);
        const auto fmtSize = static_cast<std::size_t>(row.Int("fmt_size"));
        // Built from the file itself at the manifest's offset: a 40-byte chunk gives its first 18
        // bytes, a 16-byte one gives 16 and leaves the last two zero.
        Record expected{};
        std::copy_n(bytes.begin() + row.Int("fmt_offset"), std::min(fmtSize, expected.size()),
                    expected.begin());
        EXPECT_EQ(record, expected);
    }
}

TEST(ReadSourceFormat, NeedsADataChunkAndAtLeastSixteenFmtBytes) {
    const test::TempDir dir;
    const auto pcm = FakeRecord(1, 2, 44100, 16);
    const auto fmt = [&](std::size_t n) {
        return Chunk{"fmt ", Bytes(pcm, n), std::nullopt, true};
    };
    const Chunk data{"data", {1, 2, 3, 4}, std::nullopt, true};
    // 18 fixed bytes plus 22 extra make 40. Extra bytes are announced in cbSize, so cutting this
    // record at 17 bytes shows whether half of that field leaks through; pcm has no extra bytes
    // and could not show it.
    const auto extensible = FakeRecord(1, 2, 44100, 16, std::vector<uint8_t>(22, 0x5A));
    const struct {
        const char* what;
        std::vector<Chunk> chunks;
        int32_t result;
        std::vector<uint8_t> record; // the 18 bytes expected, zero-filled
    } cases[] = {
        {"18 bytes", {fmt(18), data}, 0, pcm},
        {"16 bytes leave cbSize zero", {fmt(16), data}, 0, Bytes(pcm, 16)},
        {"40 bytes give the first 18",
         {Chunk{"fmt ", extensible, std::nullopt, true}, data},
         0,
         Bytes(extensible, 18)},
        // Half a cbSize field is none: no record may announce extra bytes it lacks.
        {"17 bytes leave cbSize zero",
         {Chunk{"fmt ", Bytes(extensible, 17), std::nullopt, true}, data},
         0,
         Bytes(extensible, 16)},
        {"15 bytes", {fmt(15), data}, 1, {}},
        {"14 bytes", {fmt(14), data}, 1, {}},
        {"no data chunk", {fmt(18), Chunk{"LIST", data.data, std::nullopt, true}}, 1, {}},
        {"no fmt chunk", {data}, 1, {}},
        // A chunk that claims 4 GiB is read as far as the file and the record go.
        {"fmt claiming 4 GiB",
         {data, Chunk{"fmt ", Bytes(pcm, 17), 0xFFFFFFF0u, false}},
         0,
         Bytes(pcm, 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.File("case.wav");
        test::WriteFile(path, test::BuildRiff(c.chunks));
        Record record{};
        EXPECT_EQ(ReadSourceFormat(path, record), c.result);
        Record expected{};
        // Rejected cases list no bytes, so nothing is copied and the record must still be all zero
        // after a failed read, which Identify relies on.
        std::ranges::copy(c.record, expected.begin());
        EXPECT_EQ(record, expected);
    }
    Record record{};
    EXPECT_EQ(ReadSourceFormat(dir.File("missing.wav"), record), 1);
}

TEST(ReadSourceFormat, OpensTheFileOnceAndClosesIt) {
    test::FaultyFileSystem fs;
    {
        platform::ScopedFileSystem scope(fs);
        Record record{};
        EXPECT_EQ(ReadSourceFormat(test::Fixture("struct_data_before_fmt.wav"), record), 0);
    }
    // Both counts are taken after the read is over: a second pass that reopened the file would
    // raise the first, and a forgotten close would leave the second at 0.
    EXPECT_EQ(fs.opens, 1);
    EXPECT_EQ(fs.closes, 1);
}

TEST(IdentifySourceFormat, ReportsTheFirstStoredTagOfTheFilesFormat) {
    const test::TempDir dir;
    const auto offer = [](const char* longName, uint16_t tag, const char* name) {
        return MakeFakeDriver(longName, {{tag, name, {{FakeRecord(tag), "Mono"}}}});
    };
    // Tags above 0x7FFF must come back as positive numbers, 0x8000 as 32768. In the PCM row the
    // clone stands first and still loses to the system driver. The last row's file carries 0x31,
    // which is on offer, but 14 fmt bytes are too few to read, so tag 0 is found instead.
    const struct {
        const char* what;
        Drivers drivers;
        uint16_t fileTag;
        std::size_t fmtBytes;
        int32_t number; // kSentinelTag: nothing found
        std::string name;
    } cases[] = {
        {"a tag of 0x8000", {offer("Fake codec", 0x8000, "High")}, 0x8000, 18, 32768, "High"},
        {"tag 0xFFFF", {offer("Fake codec", 0xFFFF, "Top")}, 0xFFFF, 18, 65535, "Top"},
        {"two drivers offer the tag",
         {offer("Fake codec", 0x31, "First GSM"), offer("Fake codec", 0x31, "Second GSM")},
         0x31,
         18,
         0x31,
         "First GSM"},
        {"a tag without stored formats is passed over",
         {MakeFakeDriver("Fake codec", {{0x31, "Empty GSM", {}}}),
          offer("Fake codec", 0x31, "Second GSM")},
         0x31,
         16,
         0x31,
         "Second GSM"},
        {"PCM only from the system PCM driver",
         {offer("Fake codec", 1, "PCM clone"), offer("Microsoft PCM Converter", 1, "PCM")},
         1,
         16,
         1,
         "PCM"},
        {"no stored format of the tag",
         {offer("Fake codec", 0x31, "GSM 6.10")},
         0x55,
         18,
         kSentinelTag,
         "Sentinel"},
        {"an unreadable fmt chunk is looked up as tag 0",
         {offer("Fake codec", 0x31, "GSM 6.10"), offer("Fake codec", 0, "Unknown")},
         0x31,
         14,
         0,
         "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created before Refresh, so that the catalogue is filled from this case's drivers; each
        // case has its own set and catalogue.
        ScopedDriverSet set(c.drivers);
        const auto file = dir.File("source.wav");
        WriteWav(file, c.fileTag, c.fmtBytes);
        Catalogue catalogue;
        ASSERT_TRUE(catalogue.Refresh());
        const SourceTag found = Identify(catalogue, file, kSentinel);
        EXPECT_EQ(found.number, c.number);
        EXPECT_EQ(found.name, c.name);
    }
}

// The name the installed drivers give a tag, first driver first; nothing when none offers it.
std::optional<std::string> OfferedTagName(uint16_t tag) {
    // Asks the drivers directly instead of the catalogue, so the expected name does not come from
    // the lookup under test. Whether the tag has stored formats is not checked.
    for (const auto& d : InstalledDrivers()) {
        std::vector<FormatTagInfo> tags;
        d.driver->FormatTags(tags);
        const auto it = std::ranges::find(tags, tag, &FormatTagInfo::tag);
        if (it != tags.end()) {
            return it->name;
        }
    }
    return std::nullopt;
}

TEST(IdentifySourceFormat, FindsTheFixturesTagsAmongTheBuiltInCodecs) {
    Catalogue catalogue;
    // The query is set before Refresh, and a single refresh serves the whole manifest because
    // Identify takes the catalogue as const.
    catalogue.FormatQuery() = {1, 44100, 2, 16, 0};
    ASSERT_TRUE(catalogue.Refresh());
    for (const auto& row : test::Manifest()) {
        SCOPED_TRACE(row["file"]);
        const SourceTag found = Identify(catalogue, test::Fixture(row["file"]), kSentinel);

        // A file whose fmt chunk cannot be read is looked up as tag 0, which nothing offers.
        const auto tag =
            row["expect"] == "reject" ? uint16_t{0} : static_cast<uint16_t>(row.Int("wFormatTag"));
        const auto offered = OfferedTagName(tag);
        // PCM is tested apart because OfferedTagName takes whichever driver offers a tag first,
        // while the lookup accepts tag 1 only from the system PCM driver.
        if (tag == WAVE_FORMAT_PCM) {
            EXPECT_EQ(found.number, 1);
            EXPECT_EQ(found.name, "PCM");
        } else if (offered) {
            EXPECT_EQ(found.number, tag);
            EXPECT_EQ(found.name, *offered);
        } else {
            EXPECT_EQ(found.number, kSentinelTag);
            EXPECT_EQ(found.name, "Sentinel");
        }
    }
}

} // namespace
} // namespace sonabrix

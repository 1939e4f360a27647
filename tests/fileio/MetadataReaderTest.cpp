/*
 * Builds WAV files chunk by chunk, reads them back through ReadWavHeader and then ReadWavMetadata,
 * and compares the result with what went in. MetadataOf does this for the little-endian cases by
 * placing the given chunks around a fixed format and data chunk; the RIFX file is put together by
 * hand. What is not kept is named in `dropped`, explained in `warnings`, or both, and a bad chunk
 * does not keep the others from being read.
 */
#include "fileio/MetadataReader.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "fileio/ChunkBytes.h"
#include "fileio/MetadataText.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::Chunk;
using test::TempDir;

// Adds no NUL at the end. Text with a NUL inside is spelled out as a byte list instead, since a
// literal would end at the first one.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Each value becomes 4 bytes, lowest first, so six of them make one 24-byte cue point or sampler
// loop.
std::vector<uint8_t> Le32s(std::initializer_list<uint32_t> values) {
    ByteSink sink;
    for (const uint32_t v : values) {
        sink.U32(v);
    }
    return std::move(sink.bytes());
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// A file of a PCM format, 100 bytes of data and `chunks` before (and `after` past) the data.
WavMetadata MetadataOf(const TempDir& dir, std::vector<Chunk> chunks,
                       const std::vector<Chunk>& after = {}) {
    chunks.insert(chunks.begin(), test::PcmFmtChunk(8000, 1, 16));
    chunks.push_back({"data", std::vector<uint8_t>(100), std::nullopt, true});
    chunks.insert(chunks.end(), after.begin(), after.end());
    const auto path = dir.File("meta.wav");
    test::WriteFile(path, test::BuildRiff(chunks));
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The header has to be read first: ReadWavMetadata takes it along with the same open file.
    const WavHeader header = ReadWavHeader(file);
    return ReadWavMetadata(file, header);
}

// The list type INFO is the first four bytes of the LIST body; the fields follow, each with its
// own header.
Chunk InfoList(std::vector<uint8_t> fields) {
    return {"LIST", Join({Bytes("INFO"), fields}), std::nullopt, true};
}

TEST(MetadataReader, ReadsEveryKindBeforeAndAfterTheData) {
    TempDir dir;
    // The fixed fields take 602 bytes, with the description at 0, the time reference at 338 and
    // the version at 346; the coding history is what follows them.
    std::vector<uint8_t> bext(602);
    std::ranges::copy(Bytes("desc"), bext.begin());
    WriteLE32(bext, 338, 1000); // time reference
    WriteLE16(bext, 346, 2);
    const auto history = Bytes("A=PCM,F=8000\r\n");
    bext.insert(bext.end(), history.begin(), history.end());
    // The closing NUL is not part of the history expected below.
    bext.push_back(0);
    // A count of 2, then six numbers for each point, starting with its id and position.
    const auto cue = Join({Le32s({2}), Le32s({7, 10, FourCC("data"), 0, 0, 10}),
                           Le32s({8, 0, FourCC("data"), 0, 0, 20})});
    // The label belongs to cue 7. The ltxt body gives cue 8 a length of 30 and, with its purpose
    // and 8 zero bytes, comes to 20 bytes without any text. The file entry is of a kind that is
    // not kept.
    const auto adtl = Join(
        {Bytes("adtl"),
         test::ChunkBytes({"labl", Join({Le32s({7}), Bytes("seven")}), std::nullopt, true}),
         test::ChunkBytes({"ltxt", Join({Le32s({8, 30}), Bytes("rgn "), std::vector<uint8_t>(8)}),
                           std::nullopt, true}),
         test::ChunkBytes({"file", Bytes("xx"), std::nullopt, true})});
    // Nine numbers make up the 36 fixed bytes; the last two say that 1 loop and 3 bytes of sampler
    // data follow.
    const auto smpl =
        Join({Le32s({1, 2, 125000, 60, 0, 0, 0, 1, 3}), Le32s({5, 1, 10, 40, 0, 2}), Bytes("abc")});
    const WavMetadata m =
        MetadataOf(dir,
                   {InfoList(test::ChunkBytes({"INAM", {'N', 'a', 'm', 'e', 0, 'x'}, std::nullopt, true})),
                    {"bext", bext, std::nullopt, true},
                    {"cue ", cue, std::nullopt, true},
                    {"LIST", adtl, std::nullopt, true},
                    {"fact", Le32s({50}), std::nullopt, true}},
                   {{"smpl", smpl, std::nullopt, true},
                    {"iXML", Bytes("<x/>"), std::nullopt, true},
                    {"ID3 ", Bytes("ID3..."), std::nullopt, true},
                    {"zzzz", Bytes("?"), std::nullopt, true}});

    ASSERT_EQ(m.info.size(), 1u);
    EXPECT_EQ(m.info[0].id, FourCC("INAM"));
    EXPECT_EQ(m.info[0].value, Bytes("Name")); // up to the first NUL
    // The list is also recorded here, next to its parsed fields; for a RIFX file this stays empty.
    ASSERT_EQ(m.infoLists.size(), 1u);
    ASSERT_TRUE(m.bext);
    EXPECT_EQ(m.bext->Description(), Bytes("desc"));
    EXPECT_EQ(m.bext->TimeReference(), 1000u);
    EXPECT_EQ(m.bext->Version(), 2u);
    EXPECT_EQ(m.bext->codingHistory, history);
    EXPECT_EQ(m.cues, (std::vector<CuePoint>{{7, 10, FourCC("data"), 0, 0, 10},
                                             {8, 0, FourCC("data"), 0, 0, 20}}));
    EXPECT_EQ(m.cueTexts, (std::vector<CueText>{{FourCC("labl"), 7, Bytes("seven")}}));
    ASSERT_EQ(m.regions.size(), 1u);
    EXPECT_EQ(m.regions[0].cueId, 8u);
    EXPECT_EQ(m.regions[0].length, 30u);
    ASSERT_TRUE(m.sampler);
    EXPECT_EQ(m.sampler->samplePeriod, 125000u);
    EXPECT_EQ(m.sampler->loops, (std::vector<SamplerLoop>{{5, 1, 10, 40, 0, 2}}));
    EXPECT_EQ(m.sampler->samplerData, Bytes("abc"));
    EXPECT_EQ(m.stored, (std::vector<StoredChunk>{{FourCC("iXML"), Bytes("<x/>")},
                                                  {FourCC("ID3 "), Bytes("ID3...")}}));
    // A kind that is not kept is named here, with its list in front if it sat in one; that alone
    // gives no warning.
    EXPECT_EQ(m.dropped, (std::vector<std::string>{"adtl/file", "fact", "zzzz"}));
    EXPECT_TRUE(m.warnings.empty());
}

TEST(MetadataReader, SkipsWhatIsMalformedWithAWarning) {
    TempDir dir;
    // Each case puts one bad chunk in an otherwise good file. Counts are checked against the bytes
    // present: the cue chunk claims 2 points, but the six numbers after its count are 24 bytes,
    // enough for 1. The sampler chunk claims 1 loop and stops after its 36 fixed bytes, so it
    // holds 0.
    const struct {
        const char* name;
        Chunk chunk;
        std::string warning;
    } cases[] = {
        {"INFO field past the list", InfoList(Join({Bytes("IART"), Le32s({50}), Bytes("ab")})),
         "LIST/INFO chunk skipped: its IART chunk runs past the end of the list"},
        {"short bext",
         {"bext", std::vector<uint8_t>(601), std::nullopt, true},
         "bext chunk skipped: it is 601 bytes, shorter than the 602 of its fields"},
        {"cue count too large",
         {"cue ", Le32s({2, 1, 2, 3, 4, 5, 6}), std::nullopt, true},
         "cue  chunk skipped: it claims 2 points and holds 1"},
        {"cue without its count",
         {"cue ", Bytes("ab"), std::nullopt, true},
         "cue  chunk skipped: it is shorter than its point count"},
        {"short smpl",
         {"smpl", std::vector<uint8_t>(35), std::nullopt, true},
         "smpl chunk skipped: it is 35 bytes, shorter than the 36 of its fields"},
        {"smpl loop count too large",
         {"smpl", Le32s({0, 0, 0, 0, 0, 0, 0, 1, 0}), std::nullopt, true},
         "smpl chunk skipped: it claims 1 loops and holds 0"},
        {"short ltxt",
         {"LIST", Join({Bytes("adtl"), test::ChunkBytes({"ltxt", Le32s({1}), std::nullopt, true})}),
          std::nullopt, true},
         "LIST/adtl chunk skipped: its ltxt chunk is too short for its fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavMetadata m = MetadataOf(dir, {c.chunk});
        EXPECT_EQ(m.warnings, std::vector<std::string>{c.warning});
        // Nothing of the bad chunk is kept in part, and a warning does not count as metadata.
        EXPECT_TRUE(m.Empty());
    }
}

TEST(MetadataReader, SkipsAChunkRunningPastTheEndOrTooLarge) {
    TempDir dir;
    // After the data, an iXML chunk whose header claims 1000 bytes of the 4 the file has.
    const WavMetadata cut = MetadataOf(dir, {}, {{"iXML", Bytes("<x/>"), 1000, false}});
    EXPECT_EQ(cut.warnings,
              std::vector<std::string>{"iXML chunk skipped: it claims 1000 bytes and the file "
                                       "holds 4"});
    EXPECT_TRUE(cut.stored.empty());
    // Two bytes over the limit of 16777216; the length is even, so no pad byte comes into it.
    const WavMetadata large = MetadataOf(
        dir, {{"iXML", std::vector<uint8_t>(kMaxMetadataChunk + 2), std::nullopt, true}});
    EXPECT_EQ(large.warnings, std::vector<std::string>{"iXML chunk skipped: its 16777218 bytes "
                                                       "are more than is kept"});
}

TEST(MetadataReader, ReadsAListWhoseOddFieldsHaveNoPadByte) {
    TempDir dir;
    // "abc" then at once the next field, as some writers leave it.
    const auto fields =
        Join({Bytes("INAM"), Le32s({3}), Bytes("abc"), Bytes("IART"), Le32s({2}), Bytes("de")});
    // Skipping a pad byte after the 3 bytes would start the next header one byte late, at "ART",
    // and lose the IART field.
    const WavMetadata m = MetadataOf(dir, {InfoList(fields)});
    ASSERT_EQ(m.info.size(), 2u);
    EXPECT_EQ(m.info[0].value, Bytes("abc"));
    EXPECT_EQ(m.info[1].id, FourCC("IART"));
    EXPECT_EQ(m.info[1].value, Bytes("de"));
}

TEST(MetadataReader, ReadsTheNumbersOfARifxFileBigEndian) {
    TempDir dir;
    const auto path = dir.File("rifx.wav");
    // RIFX: every size and number big-endian; the cue point's chunk id as characters.
    std::vector<uint8_t> file = Bytes("RIFX");
    // Appends the highest byte first: 1234 goes in as 00 00 04 D2.
    const auto be = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            file.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    // The form size stays 0, and the chunks behind it are still read.
    be(0);
    const auto add = [&](const std::vector<uint8_t>& bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
    };
    add(Bytes("WAVEfmt "));
    be(16);
    // PCM, 1 channel, 8000 Hz (0x1F40), 16000 bytes a second (0x3E80), alignment 2, 16 bits.
    add({0, 1, 0, 1, 0, 0, 0x1F, 0x40, 0, 0, 0x3E, 0x80, 0, 2, 0, 16});
    add(Bytes("cue "));
    // 4 bytes of count and one point of 24.
    be(28);
    be(1);
    be(3);
    be(1234);
    add(Bytes("data"));
    be(0);
    be(0);
    be(1234);
    add(Bytes("LIST"));
    // INFO takes 4 bytes, the field header 8, the value 3 and the pad byte 1. The value is "ab"
    // and a NUL; the second zero below is the pad byte.
    be(16);
    add(Bytes("INFOINAM"));
    be(3);
    add(Bytes("ab"));
    add({0, 0});
    // The one chunk here that is both dropped and warned about: its numbers would keep the byte
    // order of the RIFX file.
    add(Bytes("acid"));
    be(0);
    add(Bytes("data"));
    be(4);
    add({1, 2, 3, 4});
    test::WriteFile(path, file);
    FileRef f = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    const WavHeader header = ReadWavHeader(f);
    const WavMetadata m = ReadWavMetadata(f, header);
    ASSERT_EQ(m.cues.size(), 1u);
    // Read in the wrong byte order, 3 would come out as 0x03000000.
    EXPECT_EQ(m.cues[0].id, 3u);
    EXPECT_EQ(m.cues[0].Frame(), 1234u);
    ASSERT_EQ(m.info.size(), 1u);
    EXPECT_EQ(m.info[0].value, Bytes("ab"));
    EXPECT_TRUE(m.infoLists.empty()); // written anew, little-endian
    EXPECT_EQ(m.dropped, std::vector<std::string>{"acid"});
    EXPECT_EQ(m.warnings,
              std::vector<std::string>{"acid chunk skipped: its numbers are big-endian in a RIFX "
                                       "file"});
}

TEST(MetadataReader, TextsAreUtf8WhenValidElseLatin1) {
    // C3 A9 is é in UTF-8 and E9 is é in Latin-1, so both spellings show the same text. In the
    // fallback a byte becomes the character of its own value: C0 turns into C3 80.
    const struct {
        std::vector<uint8_t> bytes;
        std::string shown;
    } cases[] = {
        {Bytes("plain"), "plain"},
        {{'C', 'a', 'f', 0xC3, 0xA9}, "Café"},
        {{'C', 'a', 'f', 0xE9}, "Café"},
        {{0xC0, 0x80}, "\xC3\x80\xC2\x80"},               // an overlong NUL is no UTF-8
        {{0xED, 0xA0, 0x80}, "\xC3\xAD\xC2\xA0\xC2\x80"}, // nor a surrogate
        {{0xF0, 0x9F, 0x8E, 0xB5}, "\xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayText(c.bytes), c.shown);
    }
}

TEST(MetadataReader, TheMalformedFixtureKeepsItsGoodTitle) {
    const auto path = test::Fixture("meta_malformed_8000.wav");
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The header is an argument, so it is read before ReadWavMetadata starts on the same file.
    const WavMetadata m = ReadWavMetadata(file, ReadWavHeader(file));
    ASSERT_EQ(m.info.size(), 1u);
    EXPECT_EQ(m.info[0].value, Bytes("Kept title"));
    // Six warnings beside a title that was kept: reading goes on after a malformed part.
    EXPECT_EQ(m.warnings.size(), 6u);
}

} // namespace
} // namespace sonabrix

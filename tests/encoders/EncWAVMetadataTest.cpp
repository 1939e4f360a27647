// The writer's metadata: positions mapped to the output, the chunks in its header, the fact
// chunk of the formats other than PCM and the coding history line.
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

#include "EncoderTestKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "encoders/CodingHistory.h"
#include "encoders/EncWAV.h"
#include "encoders/PositionMapping.h"
#include "fileio/ChunkBytes.h"
#include "fileio/MetadataReader.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using namespace test;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Points at the given frames, ids 1, 2, ..., each with a label; a region on the first.
WavMetadata Markers(std::initializer_list<uint32_t> frames) {
    WavMetadata m;
    uint32_t id = 0;
    for (const uint32_t frame : frames) {
        ++id;
        m.cues.push_back({id, frame, FourCC("data"), 0, 0, frame});
        m.cueTexts.push_back({FourCC("labl"), id, Bytes("label " + std::to_string(id))});
    }
    // The region names its point by id, not by its place in the list, so a test whose window drops
    // point 1 gives the region another id first.
    m.regions.push_back({1, 400, FourCC("rgn "), 0, 0, 0, 0, Bytes("region")});
    return m;
}

std::vector<uint32_t> Frames(const WavMetadata& m) {
    std::vector<uint32_t> frames;
    for (const CuePoint& p : m.cues) {
        // Holds for points made by Markers, before and after mapping, because both fields start
        // equal and move together. Points whose position is something else, like those of
        // CuePointsKeepTheirWritersFields, cannot go through here.
        EXPECT_EQ(p.position, p.sampleOffset);
        frames.push_back(p.Frame());
    }
    return frames;
}

// A point's new frame is (frame - startFrame) * outputRate / sourceRate, rounded. At half the rate
// 999 gives 499.5 and becomes 500, where 1000 lands too, and both points stay. With a window from
// 1000 the points 0 and 999 go and 3000 becomes 2000, or 4000 at twice the rate. The optional last
// field is the output's length in frames: a point equal to it stays, one past it goes.
TEST(EncWAVMetadata, PositionsMoveToTheOutputsRateAndStart) {
    const struct {
        const char* name;
        PositionMap map;
        std::vector<uint32_t> frames; // of the points 0, 999, 1000, 1001, 3000, 9000
        uint32_t regionLength;        // of the region on the first point kept
    } cases[] = {
        {"the same rate", {0, 8000, 8000, std::nullopt}, {0, 999, 1000, 1001, 3000, 9000}, 400},
        {"half the rate, ties away from zero",
         {0, 8000, 4000, std::nullopt},
         {0, 500, 500, 501, 1500, 4500},
         200},
        {"a window from frame 1000", {1000, 8000, 8000, std::nullopt}, {0, 1, 2000, 8000}, 400},
        {"a window, twice the rate", {1000, 8000, 16000, std::nullopt}, {0, 2, 4000, 16000}, 800},
        {"an output of 3000 frames: a point at its end stays",
         {0, 8000, 8000, 3000},
         {0, 999, 1000, 1001, 3000},
         400},
        {"a window and an end", {1000, 8000, 8000, 2000}, {0, 1, 2000}, 400},
        {"a region cut at the end", {1001, 8000, 8000, 100}, {0}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Markers numbers the points from 1, so frame 1000 has id 3 and frame 1001 id 4, the ids
        // the region is moved to below.
        WavMetadata m = Markers({0, 999, 1000, 1001, 3000, 9000});
        // The region lies on the first point the window keeps.
        m.regions[0].cueId = c.map.startFrame == 0 ? 1 : (c.map.startFrame == 1000 ? 3 : 4);
        const WavMetadata out = MapPositions(m, c.map);
        EXPECT_EQ(Frames(out), c.frames);
        // Labels go with their points: six are put in, and as many must come out as points were
        // kept.
        ASSERT_EQ(out.cueTexts.size(), c.frames.size());
        ASSERT_EQ(out.regions.size(), 1u);
        // The length scales with the rate, 400 to 200 at half and 800 at twice, and is then cut at
        // the output's end: the window from 1001 with 100 frames of output leaves 100 of the 400.
        EXPECT_EQ(out.regions[0].length, c.regionLength);
    }
}

// A point keeps every field as its writer stored it but the frame, its sample offset, and a
// position that equalled the offset, which move with it.
TEST(EncWAVMetadata, CuePointsKeepTheirWritersFields) {
    // The second field is the position, the last the sample offset. Whether a window keeps a point
    // is decided by the offset alone: from frame 2000 on, the third point stays with position 3
    // because its offset 6000 becomes 4000. Its position differs from the offset, so it is not a
    // frame and must not be scaled or shifted. Only the fourth point has both equal, and both go
    // from 2000 to 0.
    const CuePoint editorIndex{1, 1, FourCC("data"), 0, 0, 0};
    const CuePoint regionOverAll{2, 955, FourCC("data"), 0, 0, 0};
    const CuePoint indexWithOffset{3, 3, FourCC("data"), 0, 0, 6000};
    const CuePoint sameAsOffset{4, 2000, FourCC("data"), 0, 0, 2000};
    const CuePoint otherFields{5, 7, 0, 12, 4096, 4000};
    WavMetadata m;
    m.cues = {editorIndex, regionOverAll, indexWithOffset, sameAsOffset, otherFields};
    const struct {
        const char* name;
        PositionMap map;
        std::vector<std::pair<uint32_t, uint32_t>> moved; // position, offset of each kept
    } cases[] = {
        {"the same shape: byte for byte",
         {0, 8000, 8000, 8000},
         {{1, 0}, {955, 0}, {3, 6000}, {2000, 2000}, {7, 4000}}},
        {"twice the rate",
         {0, 8000, 16000, 16000},
         {{1, 0}, {955, 0}, {3, 12000}, {4000, 4000}, {7, 8000}}},
        {"a window from frame 2000", {2000, 8000, 8000, 6000}, {{3, 4000}, {0, 0}, {7, 2000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavMetadata out = MapPositions(m, c.map);
        ASSERT_EQ(out.cues.size(), c.moved.size());
        for (std::size_t i = 0; i < out.cues.size(); ++i) {
            const CuePoint& p = out.cues[i];
            // Looked up by id, since the index differs once points are dropped: with the window
            // from 2000 the first point kept is the third one stored.
            const CuePoint& stored = *std::ranges::find(m.cues, p.id, &CuePoint::id);
            EXPECT_EQ(std::pair(p.position, p.sampleOffset), c.moved[i]);
            EXPECT_EQ(std::tuple(p.chunk, p.chunkStart, p.blockStart),
                      std::tuple(stored.chunk, stored.chunkStart, stored.blockStart));
        }
        // With neither a shift nor a change of rate the whole list must compare equal, ids and
        // order included.
        if (c.map.startFrame == 0 && c.map.sourceRate == c.map.outputRate) {
            EXPECT_EQ(out.cues, m.cues);
        }
    }
}

// A loop's end is its last frame, inclusive, so it maps as the frame after it less one: at half
// the rate 199 becomes 200 / 2 - 1 = 99, where scaling 199 itself would round to 100 and play a
// frame too many. A loop the output holds only in part is dropped, not shortened. An output of
// 2999 frames ends at frame 2998 and so loses the loop ending at 2999, although a cue point at the
// length itself would stay.
TEST(EncWAVMetadata, LoopsMoveOrAreDroppedWhenTheOutputCutsThem) {
    WavMetadata m;
    m.sampler = Sampler{};
    // A 44.1 kHz sample's period in an 8 kHz file: the output's states its own rate's.
    m.sampler->samplePeriod = 22676;
    m.sampler->loops = {{1, 0, 100, 199, 0, 0}, {2, 0, 900, 1099, 0, 0}, {3, 0, 1500, 2999, 0, 0}};
    const struct {
        const char* name;
        PositionMap map;
        std::vector<std::pair<uint32_t, uint32_t>> loops;
        uint32_t period;
    } cases[] = {
        {"as they are", {0, 8000, 8000, 3000}, {{100, 199}, {900, 1099}, {1500, 2999}}, 125000},
        {"half the rate: the last frame is one before the next loop's start",
         {0, 8000, 4000, 1500},
         {{50, 99}, {450, 549}, {750, 1499}},
         250000},
        {"a window from 1000 cuts the second", {1000, 8000, 8000, 2000}, {{500, 1999}}, 125000},
        {"an end at 2999 cuts the third", {0, 8000, 8000, 2999}, {{100, 199}, {900, 1099}}, 125000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WavMetadata out = MapPositions(m, c.map);
        std::vector<std::pair<uint32_t, uint32_t>> loops;
        for (const SamplerLoop& l : out.sampler->loops) {
            loops.emplace_back(l.start, l.end);
        }
        EXPECT_EQ(loops, c.loops);
        // The period is the nanoseconds of one output frame, 1,000,000,000 / 8000 = 125000, and
        // does not derive from the 22676 stored.
        EXPECT_EQ(out.sampler->samplePeriod, c.period);
    }
    // A period of 0 is given the rate's too.
    m.sampler->samplePeriod = 0;
    EXPECT_EQ(MapPositions(m, {0, 8000, 4000, 1500}).sampler->samplePeriod, 250000u);
}

// The reference counts frames from a time origin, so the window's start is added before the rate
// is converted: (2^33 + 10 + 48000) / 2 = 2^32 + 5 + 24000. Both values need more than 32 bits, so
// arithmetic in 32 bits anywhere on the way would show.
TEST(EncWAVMetadata, TheTimeReferenceIsTheOutputsFirstFrame) {
    WavMetadata m;
    m.bext = Bext{};
    m.bext->TimeReference((uint64_t{1} << 33) + 10);
    EXPECT_EQ(MapPositions(m, {0, 48000, 48000, std::nullopt}).bext->TimeReference(),
              (uint64_t{1} << 33) + 10);
    EXPECT_EQ(MapPositions(m, {48000, 48000, 24000, std::nullopt}).bext->TimeReference(),
              (uint64_t{1} << 32) + 5 + 24000);
}

// W is left out where the record has 0 bits per sample, as for GSM 6.10, and MP3 states B in its
// place. A tag without a name is written in hex, and more than two channels as a number.
TEST(EncWAVMetadata, TheCodingHistoryLineNamesTheOutput) {
    const struct {
        std::vector<uint8_t> record;
        std::string line;
    } cases[] = {
        {Pcm(48000, 2, 16), "A=PCM,F=48000,W=16,M=stereo"},
        {MakeSampleRecord(44100, 1, 32, WAVE_FORMAT_IEEE_FLOAT),
         "A=IEEE_FLOAT,F=44100,W=32,M=mono"},
        {FakeRecord(WAVE_FORMAT_IMA_ADPCM, 6, 22050, 4), "A=IMA_ADPCM,F=22050,W=4,M=6-channel"},
        {FakeRecord(WAVE_FORMAT_GSM610, 1, 8000, 0), "A=GSM610,F=8000,M=mono"},
        {FakeRecord(WAVE_FORMAT_MPEGLAYER3, 2, 44100, 0), "A=MPEG1L3,F=44100,B=0,M=stereo"},
        {FakeRecord(kBlockTag, 1, 8000, 8), "A=0x7A7A,F=8000,W=8,M=mono"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodingHistoryLine(AudioFormat::FromRecord(c.record)),
                  c.line + ",T=Sonabrix " SONABRIX_TEST_VERSION "\r\n");
    }
    const auto record = AudioFormat::FromRecord(Pcm(8000, 1, 16));
    const std::string line = CodingHistoryLine(record);
    // The new line always starts on a line of its own: a history without a line end gets CR LF
    // first, one that already ends in LF gets nothing more, and an empty one becomes just the
    // line.
    EXPECT_EQ(WithCodingHistoryLine({}, record), Bytes(line));
    EXPECT_EQ(WithCodingHistoryLine(Bytes("A=X"), record), Bytes("A=X\r\n" + line));
    EXPECT_EQ(WithCodingHistoryLine(Bytes("A=X\n"), record), Bytes("A=X\n" + line));
}

// The chunks of a written file, as our reader lists them.
WavHeader HeaderOf(const std::string& path) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return ReadWavHeader(file);
}

// Opens the file by name and reads the header first, because the metadata is found through its
// chunks. It also works on a file still being written, which the next test relies on.
WavMetadata MetadataOfFile(const std::string& path) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return ReadWavMetadata(file, ReadWavHeader(file));
}

// Keeps the reader's order, so comparing the result checks where the chunks lie as well as which
// exist.
std::vector<std::string> Ids(const WavHeader& header) {
    std::vector<std::string> ids;
    for (const WavChunk& c : header.chunks) {
        ids.push_back(IdText(c.id));
    }
    return ids;
}

// Init writes the header with all five points before the length is known. The 6000 bytes encoded
// are 3000 frames, so DeInit drops 3001 and 5000 and keeps 3000, which equals the length. The
// header must still fill the same space, as the data behind it is already written; the second JUNK
// chunk takes up what the dropped points leave. The first JUNK is the one reserved for RF64 sizes.
TEST(EncWAVMetadata, WhatTheEndDropsLeavesAJunkChunkAndTheDataInPlace) {
    TempDir dir;
    test::FaultyFileSystem files;
    files.namedPrivateFiles = true; // the file being written has a name to read it by
    platform::ScopedFileSystem scope(files);
    EncWAV writer;
    writer.SetFormat(Pcm(8000, 1, 16), "8 kHz", "PCM");
    // 3000 frames of 16-bit mono; the points past them go when the run ends.
    WavMetadata m = Markers({10, 2999, 3000, 3001, 5000});
    m.info = {{FourCC("INAM"), Bytes("title")}};
    writer.Metadata({m, 0, 8000});
    const auto path = dir.File("out.wav");
    int32_t chunk = 0;
    ASSERT_EQ(writer.Init(path, 8000, 1, 16, chunk), WriterStatus::Ok);
    // Before the end: every point, in the header of unknown sizes of the file being written.
    const auto entries = FolderEntries(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string writing = dir.File(entries[0]);
    const auto dataAt = static_cast<std::size_t>(test::FindChunk(writing, "data").offset);
    // Rules out 0 on both sides, with which the comparison of offsets after DeInit would prove
    // nothing.
    EXPECT_GT(dataAt, 0u);
    EXPECT_EQ(Frames(MetadataOfFile(writing)), (std::vector<uint32_t>{10, 2999, 3000, 3001, 5000}));
    ASSERT_EQ(writer.Encode(std::vector<uint8_t>(6000)), WriterStatus::Ok);
    ASSERT_EQ(writer.DeInit(), WriterStatus::Ok);

    EXPECT_EQ(static_cast<std::size_t>(test::FindChunk(path, "data").offset), dataAt);
    EXPECT_EQ(Ids(HeaderOf(path)),
              (std::vector<std::string>{"JUNK", "fmt ", "LIST", "cue ", "LIST", "JUNK", "data"}));
    const WavMetadata out = MetadataOfFile(path);
    EXPECT_EQ(Frames(out), (std::vector<uint32_t>{10, 2999, 3000}));
    EXPECT_EQ(out.info, m.info);
    EXPECT_TRUE(test::HeaderAgreesWithLength(path));
    // The next run was given no metadata: it writes none.
    ASSERT_EQ(writer.Init(path, 8000, 1, 16, chunk), WriterStatus::Ok);
    ASSERT_EQ(writer.DeInit(), WriterStatus::Ok);
    // The reserved chunk is there without metadata too, but no second JUNK, since nothing was
    // dropped.
    EXPECT_EQ(Ids(HeaderOf(path)), (std::vector<std::string>{"JUNK", "fmt ", "data"}));
}

TEST(EncWAVMetadata, EveryFormatButPcmHasAFactChunk) {
    ScopedDriverSet set(BuiltInsAnd(BlockCodecDriver(4, 4, 0)));
    std::vector<uint8_t> extensiblePcm = MakeSampleRecord(8000, 1, 16);
    {
        // PCM as the sub-format of WAVE_FORMAT_EXTENSIBLE.
        std::vector<uint8_t> extra(22);
        // The 22 extra bytes are 2 for the valid bits, 4 for the channel mask and 16 for the
        // sub-format, whose first two bytes carry the format tag.
        WriteLE16(extra, 0, 16);
        WriteLE32(extra, 2, 4);
        WriteLE16(extra, 6, WAVE_FORMAT_PCM);
        const uint8_t tail[] = {0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // Ten bytes from offset 12 end exactly at 22; the four before them stay zero.
        std::ranges::copy(tail, extra.begin() + 12);
        extensiblePcm = FakeRecord(WAVE_FORMAT_EXTENSIBLE, 1, 8000, 16, extra);
        // Block size and byte rate are set to those of 16-bit mono, 2 bytes a frame and 8000 * 2 =
        // 16000 a second, so the record is consistent as PCM.
        WriteLE16(extensiblePcm, 12, 2);
        WriteLE32(extensiblePcm, 8, 16000);
    }
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        std::optional<uint32_t> fact;
    } cases[] = {
        {"PCM", Pcm(8000, 1, 16), std::nullopt},
        {"extensible PCM", extensiblePcm, std::nullopt},
        {"8-bit PCM", Pcm(8000, 1, 8), std::nullopt},
        {"IEEE float: frames of the data", MakeSampleRecord(8000, 1, 32, WAVE_FORMAT_IEEE_FLOAT),
         1000},
        {"u-law", MakeSampleRecord(8000, 1, 8, WAVE_FORMAT_MULAW), 1000},
        {"a block codec: frames of the PCM taken", FakeRecord(kBlockTag, 1, 8000, 16), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EncWAV writer;
        writer.SetFormat(c.record, "format", "tag");
        const auto path = dir.File("out.wav");
        // 2000 bytes of 16-bit mono are 1000 frames, the count each fact chunk must give whatever
        // the size of the output.
        const auto statuses = RunWriter(writer, path, std::vector<uint8_t>(2000), 8000, 1, 16);
        // The number of Encode calls depends on the chunk size Init hands back, so the expected
        // list takes its length from the result.
        ASSERT_EQ(statuses, std::vector<int32_t>(statuses.size(), 0));
        const WavHeader header = HeaderOf(path);
        EXPECT_EQ(header.factFrames, c.fact);
        EXPECT_TRUE(test::HeaderAgreesWithLength(path));
    }
}

} // namespace
} // namespace sonabrix

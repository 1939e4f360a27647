/*
 * Runs the WAV writer from Init through Encode to DeInit or Discard and checks the statuses, the
 * byte count and what is left on disk. Most tests install a driver set with a fake block codec and
 * compare the file's data with FakeBlockEncode, which encodes the same input in one go. The
 * failure tests also install a file system that counts opens and closes or limits a file's size.
 * Driver set and file system are declared before the writer, so they are still in place when it is
 * destroyed.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "EncoderTestKit.h"
#include "FakeBlockCodec.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "encoders/EncWAV.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using namespace test;

std::vector<uint8_t> BlockRecord() {
    return FakeRecord(kBlockTag, 2, 44100, 16);
}

// The bytes of the file's data chunk.
std::vector<uint8_t> DataOf(const std::string& path) {
    const auto file = ReadFile(path);
    const test::ChunkLocation data = test::FindChunk(path, "data");
    // An offset of 0 can only mean that there is no such chunk, since the RIFF header stands at
    // the start of the file.
    EXPECT_NE(data.offset, 0);
    const auto begin = file.begin() + data.offset;
    return {begin, begin + data.size};
}

std::vector<uint8_t> Concat(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    std::vector<uint8_t> out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(EncWAVRun, EveryInputByteReachesTheFileAndTheTailIsDrained) {
    // 8000-byte chunks never end on a 12-byte block: each call leaves 8 bytes for the next.
    ScopedDriverSet set(BuiltInsAnd(BlockCodecDriver(12, 5, 7)));
    // 41234 bytes make five full chunks and one of 1234, so with DeInit's there are seven
    // statuses. They hold 3436 blocks of 12 bytes and 2 bytes over, so the end of the run has to
    // deal with an incomplete block as well as with the codec's 7-byte tail.
    const auto pcm = NoiseBytes(8000 * 5 + 1234);
    const auto data = FakeBlockEncode(pcm, 12, 5, 7);
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header);
        TempDir dir;
        EncWAV writer;
        writer.SetFormat(BlockRecord(), "block", "Block");
        writer.WriteWAVHeader(header);
        EXPECT_EQ(RunWriter(writer, dir.File("out.wav"), pcm, 44100, 2, 16),
                  std::vector<int32_t>(7, 0));
        // The fact chunk counts the 4-byte PCM frames taken: 10308 and a half.
        EXPECT_EQ(ReadFile(dir.File("out.wav")),
                  header ? BuildRiff({ReservedChunk(),
                                      {"fmt ", BlockRecord(), std::nullopt, true},
                                      FactChunk(10308),
                                      {"data", data, std::nullopt, true}})
                         : data);
        // The count covers the data alone, so it is the same with and without a header.
        EXPECT_EQ(writer.BytesProcessed(), static_cast<double>(data.size()));
    }
}

// The input block holds 8388608 bytes, and what the previous call left over shares it with the new
// chunk: 8 + 8388600 just fits, 8 + 8388601 is one byte too many and gives status 6.
TEST(EncWAVRun, ChunksMustFitTheInputBlockBesideTheCarriedBytes) {
    ScopedDriverSet set(BuiltInsAnd(BlockCodecDriver(1000, 3, 0)));
    const struct {
        std::size_t carried; // a first chunk shorter than one block, left for the next call
        std::size_t chunk;
        int32_t status;
    } cases[] = {
        {0, 8388609, 6},
        {0, 8388608, 0},
        {8, 8388601, 6},
        {8, 8388600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.carried << " + " << c.chunk);
        TempDir dir;
        EncWAV writer;
        writer.SetFormat(BlockRecord(), "block", "Block");
        int32_t chunkBytes = 0;
        ASSERT_EQ(writer.Init(dir.File("out.wav"), 44100, 2, 16, chunkBytes), WriterStatus::Ok);
        const auto first = NoiseBytes(c.carried, 1);
        const auto second = NoiseBytes(c.chunk, 2);
        if (!first.empty()) {
            EXPECT_EQ(writer.Encode(first), WriterStatus::Ok);
        }
        EXPECT_EQ(Number(writer.Encode(second)), c.status);
        writer.DeInit();
        // A chunk that is refused must leave nothing behind. The run goes on to a normal end with
        // the bytes carried from before, so the file holds the encoding of the first chunk alone.
        const auto accepted = c.status == 0 ? Concat(first, second) : first;
        EXPECT_EQ(DataOf(dir.File("out.wav")), FakeBlockEncode(accepted, 1000, 3, 0));
    }
}

TEST(EncWAVRun, FailedInitLeavesNoStreamAndNoFileOpen) {
    // The driver hands this counter to each conversion it creates, so it tells from outside the
    // writer how many streams are open.
    const auto live = std::make_shared<int>(0);
    ScopedDriverSet set(BuiltInsAnd(BlockCodecDriver(4, 4, 0, live)));
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        const char* file;
        int32_t status;
        OutputFault fault;
    } cases[] = {
        {"created", BlockRecord(), "out.wav", 0, OutputFault::None},
        {"missing folder", BlockRecord(), "missing/out.wav", 1, OutputFault::NoFolder},
        {"no codec for the format", FakeRecord(0x5555), "out.wav", 4, OutputFault::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultyFileSystem fs;
        platform::ScopedFileSystem scope(fs);
        EncWAV writer;
        writer.SetFormat(c.record, "format", "tag");
        int32_t chunk = 0;
        EXPECT_EQ(Number(writer.Init(dir.File(c.file), 44100, 2, 16, chunk)), c.status);
        EXPECT_EQ(writer.Fault(), c.fault);
        EXPECT_EQ(*live, c.status == 0 ? 1 : 0);
        EXPECT_EQ(fs.opens - fs.closes, c.status == 0 ? 1 : 0);
        // The destination appears only when the run has ended.
        EXPECT_FALSE(std::filesystem::exists(dir.File(c.file)));
        // DeInit is called after the failed Inits too, where it must neither close a file twice
        // nor create one.
        writer.DeInit();
        EXPECT_EQ(*live, 0);
        EXPECT_EQ(fs.opens, fs.closes);
        EXPECT_EQ(FolderEntries(dir.path()),
                  c.status == 0 ? std::vector<std::string>{"out.wav"} : std::vector<std::string>{});
    }
}

// Outside a run Encode is refused, with a status that depends on whether the last conversion
// took any source.
TEST(EncWAVRun, RefusedConversionStatusDependsOnSourceUsedBefore) {
    // The source block is 12 bytes. A first chunk of 8 is merely carried, so the codec has used
    // nothing and the later refusal gives 8; a chunk of 24 is two blocks, which are used, and the
    // refusal gives 0.
    ScopedDriverSet set(BuiltInsAnd(BlockCodecDriver(12, 5, 0)));
    const struct {
        const char* name;
        std::optional<std::size_t> before; // bytes encoded before the run is let go; none: idle
        int32_t status;
    } cases[] = {
        {"idle writer", std::nullopt, 8},
        {"no source used yet", 8, 8},
        {"source used before", 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EncWAV writer;
        writer.SetFormat(BlockRecord(), "block", "Block");
        if (c.before) {
            int32_t chunk = 0;
            ASSERT_EQ(writer.Init(dir.File("out.wav"), 44100, 2, 16, chunk), WriterStatus::Ok);
            EXPECT_EQ(writer.Encode(NoiseBytes(*c.before, 1)), WriterStatus::Ok);
            writer.Discard();
        }
        const double before = writer.BytesProcessed();
        // Status 0 does not show here that the bytes were encoded: the byte count must stand still
        // in that case as well.
        EXPECT_EQ(Number(writer.Encode(NoiseBytes(8000, 2))), c.status);
        EXPECT_EQ(writer.BytesProcessed(), before);
        EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
    }
}

TEST(EncWAVRun, FailedWritesReturnNineFromThenOnAndKeepNothing) {
    // The write block takes whole 8000-byte outputs; it is written when the next would not fit.
    constexpr int64_t perBatch = EncWAV::WriteBlockSize / 8000;
    // Two full batches and three more outputs. A batch is written when the output after it
    // arrives, so the second one goes out during Encode number 2 * perBatch + 1 and the last three
    // outputs wait for DeInit.
    constexpr int64_t chunks = 2 * perBatch + 3;
    const auto pcm = NoiseBytes(8000 * chunks);
    // The first `encoded` calls succeed and the rest fail. DeInit's status is appended as 9 in any
    // case, because a failed run must not end as a success.
    const auto statuses = [](int64_t encoded) {
        std::vector<int32_t> s(chunks, 9);
        std::fill_n(s.begin(), encoded, 0);
        s.push_back(9);
        return s;
    };
    // The room behind the header runs out inside the second batch, or after one of the three
    // outputs of the last. The 82 bytes added to these in the table are the header: 12 for RIFF,
    // 36 for the reserved chunk, 26 for the 18-byte format chunk and 8 for the head of the data
    // chunk.
    constexpr int64_t secondBatchFull = EncWAV::WriteBlockSize + 10000;
    constexpr int64_t lastBatchFull = 8000 * (chunks - 2);
    const struct {
        const char* name;
        std::optional<std::string> destination; // none: a file in a temporary folder
        bool header;
        std::optional<int64_t> capacity; // of the file, in bytes
        std::vector<int32_t> statuses;   // of every Encode, then DeInit's
        int64_t written;
    } cases[] = {
        // Nor can the header be written.
        {"full device with header", "/dev/full", true, std::nullopt, statuses(0), 0},
        // The first output probes a destination that has no header written into it.
        {"full device without header", "/dev/full", false, std::nullopt, statuses(0), 0},
        {"disk full in the second batch", std::nullopt, true, 82 + secondBatchFull,
         statuses(2 * perBatch), secondBatchFull},
        {"disk full in the last batch", std::nullopt, true, 82 + lastBatchFull, statuses(chunks),
         lastBatchFull},
        {"no room for the data's pad byte", std::nullopt, true, 82 + lastBatchFull + 1,
         statuses(chunks), lastBatchFull + 1},
    };
    // A complete file already stands at the destination, and a failed run has to leave it byte for
    // byte as it was.
    const std::vector<uint8_t> old = PcmWav(8000, 1, 16, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.destination.value_or(dir.File("out.wav"));
        if (!c.destination) {
            WriteFile(path, old);
        }
        FaultyFileSystem fs;
        fs.fileCapacity = c.capacity;
        platform::ScopedFileSystem scope(fs);
        EncWAV writer;
        writer.WriteWAVHeader(c.header);
        EXPECT_EQ(RunWriter(writer, path, pcm, 44100, 2, 16), c.statuses);
        EXPECT_EQ(writer.Fault(), OutputFault::NoSpace);
        EXPECT_EQ(writer.BytesProcessed(), static_cast<double>(c.written));
        EXPECT_EQ(fs.opens, fs.closes);
        if (!c.destination) {
            EXPECT_EQ(ReadFile(path), old) << "the destination was changed";
            EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
        }
    }
}

} // namespace
} // namespace sonabrix

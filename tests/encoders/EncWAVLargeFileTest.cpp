// Outputs past the 32-bit sizes of RIFF, written into sparse files held in memory: the headers
// are read from the bytes kept, the rest is only a length.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "EncoderTestKit.h"
#include "SparseFileSystem.h"
#include "encoders/EncWAV.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"
#include "sonabrix/cSonabrix.h"

namespace sonabrix {
namespace {

using namespace test;

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint64_t kGiB = uint64_t{1} << 30;
// Source bytes of one small write: far below the write block, so many wait in it together.
constexpr std::size_t kSmallWrite = 1000;

uint64_t ReadLE64(std::span<const uint8_t> b, std::size_t at) {
    return ReadLE32(b, at) | (uint64_t{ReadLE32(b, at + 4)} << 32);
}

std::string IdAt(std::span<const uint8_t> b, std::size_t at) {
    return {b.begin() + static_cast<std::ptrdiff_t>(at),
            b.begin() + static_cast<std::ptrdiff_t>(at + 4)};
}

// The fields of a header as the layout places them, for a record of recordLength bytes.
struct Fields {
    std::string form;       // "RIFF" or "RF64"
    uint32_t riffSize = 0;  // the 32-bit one
    std::string sizesChunk; // "JUNK" or "ds64"
    uint64_t riffSize64 = 0, dataSize64 = 0, sampleCount = 0;
    uint32_t tableLength = 0;
    uint32_t dataSize = 0;        // the 32-bit one
    std::optional<uint32_t> fact; // the fact chunk's count, where there is one
    bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fields& f) {
    return os << f.form << " " << f.riffSize << " " << f.sizesChunk << " " << f.riffSize64 << " "
              << f.dataSize64 << " " << f.sampleCount << " " << f.tableLength << " " << f.dataSize
              << " fact " << (f.fact ? std::to_string(*f.fact) : "none");
}

Fields FieldsOf(std::span<const uint8_t> head, std::size_t recordLength) {
    std::size_t data = 56 + recordLength + recordLength % 2;
    EXPECT_EQ(IdAt(head, 8), "WAVE");
    EXPECT_EQ(ReadLE32(head, 16), 28u);
    EXPECT_EQ(IdAt(head, 48), "fmt ");
    EXPECT_EQ(ReadLE32(head, 52), recordLength);
    std::optional<uint32_t> fact;
    if (IdAt(head, data) == "fact") {
        EXPECT_EQ(ReadLE32(head, data + 4), 4u);
        fact = ReadLE32(head, data + 8);
        data += 12;
    }
    EXPECT_EQ(IdAt(head, data), "data");
    return {IdAt(head, 0),      ReadLE32(head, 4),        IdAt(head, 12),
            ReadLE64(head, 20), ReadLE64(head, 28),       ReadLE64(head, 36),
            ReadLE32(head, 44), ReadLE32(head, data + 4), fact};
}

// Hands the writer PCM whose output is `outputBytes` (at one output byte per source byte): in
// whole input blocks until a few write blocks are left, then in small writes, the first taking
// the odd part, so the run ends with many small outputs waiting in the write block. False at
// the first Encode that did not return Ok.
bool EncodeOutput(EncWAV& writer, uint64_t outputBytes) {
    static const std::vector<uint8_t> block(EncWAV::InputBlockSize);
    constexpr uint64_t kSmallPart = 8 * uint64_t{EncWAV::WriteBlockSize};
    uint64_t left = outputBytes;
    while (left > kSmallPart + block.size()) {
        if (writer.Encode(block) != WriterStatus::Ok) {
            return false;
        }
        left -= block.size();
    }
    std::size_t next = static_cast<std::size_t>(left % kSmallWrite);
    while (left > 0) {
        next = next == 0 ? kSmallWrite : next;
        if (writer.Encode(std::span(block).first(next)) != WriterStatus::Ok) {
            return false;
        }
        left -= next;
        next = 0;
    }
    return true;
}

std::vector<uint8_t> BlockRecord() {
    return FakeRecord(kBlockTag, 2, 44100, 16);
}

TEST(EncWAVLargeFile, SizesPastThirtyTwoBitsTurnTheReservedChunkIntoDs64) {
    ScopedDriverSet set({ExpanderDriver(1)});
    constexpr uint32_t kUnknown = 0xFFFFFFFF;
    // An 18-byte record gives an 82-byte header for PCM, a RIFF size of 74 + data + pad byte; 94
    // bytes with the fact chunk of another format, a RIFF size of 86 + data + pad byte. The
    // block codec's frames are those of the 4-byte PCM frames it takes, a byte each.
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        uint64_t data;
        Fields fields;
        int64_t header;
    } cases[] = {
        {"largest RIFF",
         BlockRecord(),
         k4GiB - 88,
         {"RIFF", 0xFFFFFFFE, "JUNK", 0, 0, 0, 0, static_cast<uint32_t>(k4GiB - 88),
          static_cast<uint32_t>((k4GiB - 88) / 4)},
         94},
        {"largest RIFF, odd data and its pad byte",
         BlockRecord(),
         k4GiB - 89,
         {"RIFF", 0xFFFFFFFE, "JUNK", 0, 0, 0, 0, static_cast<uint32_t>(k4GiB - 89),
          static_cast<uint32_t>((k4GiB - 89) / 4)},
         94},
        // Two bytes past the largest RIFF, while hundreds of small outputs still wait in the
        // write block: a switch that counted only the bytes in the file would write RIFF.
        {"smallest RF64: the fact count moves to ds64",
         BlockRecord(),
         k4GiB - 87,
         {"RF64", kUnknown, "ds64", k4GiB, k4GiB - 87, (k4GiB - 87) / 4, 0, kUnknown, kUnknown},
         94},
        {"5 GiB of PCM counts its frames",
         Pcm(44100, 2, 16),
         5 * kGiB,
         {"RF64", kUnknown, "ds64", 5 * kGiB + 74, 5 * kGiB, 5 * kGiB / 4, 0, kUnknown,
          std::nullopt},
         82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SparseFileSystem fs;
        platform::ScopedFileSystem scope(fs);
        EncWAV writer;
        writer.SetFormat(c.record, "format", "tag");
        int32_t chunk = 0;
        ASSERT_EQ(writer.Init("out.wav", 44100, 2, 16, chunk), WriterStatus::Ok);
        ASSERT_TRUE(EncodeOutput(writer, c.data));
        EXPECT_EQ(writer.BytesProcessed(), static_cast<double>(c.data));

        // Until the end the file has the header of a stream, and the chunk reserved.
        const std::vector<std::string> names = fs.Names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_NE(names[0], "out.wav");
        EXPECT_EQ(FieldsOf(fs.Head(names[0]), c.record.size()),
                  (Fields{"RIFF", kUnknown, "JUNK", 0, 0, 0, 0, kUnknown,
                          c.fields.fact ? std::optional(kUnknown) : std::nullopt}));

        EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
        EXPECT_EQ(fs.Names(), std::vector<std::string>{"out.wav"});
        EXPECT_EQ(fs.Length("out.wav"), c.header + static_cast<int64_t>(c.data + c.data % 2));
        const auto head = fs.Head("out.wav");
        EXPECT_EQ(FieldsOf(head, c.record.size()), c.fields);
        EXPECT_TRUE(std::equal(c.record.begin(), c.record.end(), head.begin() + 56));
    }
}

TEST(EncWAVLargeFile, OutputWithoutHeaderHasNoLimitOfItsOwn) {
    ScopedDriverSet set({ExpanderDriver(1)});
    SparseFileSystem fs;
    platform::ScopedFileSystem scope(fs);
    EncWAV writer;
    writer.SetFormat(BlockRecord(), "block", "Block");
    writer.WriteWAVHeader(false);
    int32_t chunk = 0;
    ASSERT_EQ(writer.Init("out.raw", 44100, 2, 16, chunk), WriterStatus::Ok);
    ASSERT_TRUE(EncodeOutput(writer, 5 * kGiB + 1));
    EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
    EXPECT_EQ(fs.Length("out.raw"), static_cast<int64_t>(5 * kGiB + 1));
}

// A disk that fills past 4 GiB, or an output that passes 4 GiB after its input was said to
// be small (its plain header has no room for RF64's sizes): the old file stays.
TEST(EncWAVLargeFile, AFailedWritePastFourGibibytesKeepsTheOldDestination) {
    const struct {
        const char* name;
        std::optional<int64_t> capacity;
        std::optional<uint64_t> told; // the PCM the writer is told it will take
        OutputFault fault;
        uint64_t processed; // what the writer took before it failed
    } cases[] = {
        {"disk full", static_cast<int64_t>(k4GiB + kGiB), std::nullopt, OutputFault::NoSpace,
         k4GiB + kGiB - 94},
        // The whole input blocks whose output fits a RIFF size behind the 58-byte header.
        {"told a small input", std::nullopt, 1000, OutputFault::TooLarge,
         (k4GiB + 6 - 58) / EncWAV::InputBlockSize * EncWAV::InputBlockSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDriverSet set({ExpanderDriver(1)});
        SparseFileSystem fs;
        const std::vector<uint8_t> old = NoiseBytes(1000, 3);
        fs.Put("out.wav", old);
        fs.capacity = c.capacity;
        platform::ScopedFileSystem scope(fs);
        EncWAV writer;
        writer.SetFormat(BlockRecord(), "block", "Block");
        writer.ExpectedInput(c.told);
        int32_t chunk = 0;
        ASSERT_EQ(writer.Init("out.wav", 44100, 2, 16, chunk), WriterStatus::Ok);
        EXPECT_FALSE(EncodeOutput(writer, 6 * kGiB));
        EXPECT_EQ(writer.DeInit(), WriterStatus::WriteFailed);
        EXPECT_EQ(writer.Fault(), c.fault);
        EXPECT_EQ(writer.BytesProcessed(), static_cast<double>(c.processed));
        EXPECT_EQ(fs.Names(), std::vector<std::string>{"out.wav"});
        EXPECT_EQ(fs.Head("out.wav"), old);
    }
}

struct Endings : cSonabrixEvents {
    std::vector<std::string> endings;
    std::function<void(int32_t)> onProgress = [](int32_t) {};
    void Progress(int32_t percent) override { onProgress(percent); }
    void Done() override { endings.emplace_back("Done"); }
    void Aborted() override { endings.emplace_back("Aborted"); }
    void Error(int32_t number, const std::string& text) override {
        endings.push_back("Error " + std::to_string(number) + " " + text);
    }
};

// A control's run past 4 GiB, from a 44100 Hz stereo 16-bit source of silence whose every PCM
// byte the codec makes 500 output bytes: ended, cancelled or failing. The frames, in ds64 (the
// fact chunk says so), are those of the PCM taken, one for every 2000 output bytes.
TEST(EncWAVLargeFile, ARunPastFourGibibytesLeavesRf64OrTheOldFile) {
    auto driver = ExpanderDriver(500);
    driver->tags[0].formats = {{BlockRecord(), "Block format"}};
    ScopedDriverSet set(BuiltInsAnd(driver));
    constexpr uint32_t kSourceData = 9600000; // 4.8 GB of output, 4 GiB at 89.5 %
    constexpr uint64_t kOutput = uint64_t{kSourceData} * 500;
    const std::vector<uint8_t> old = NoiseBytes(1000, 3);
    const struct {
        const char* name;
        bool cancel; // at 95 %
        std::optional<int64_t> capacity;
        std::vector<std::string> endings;
        std::optional<uint64_t> data; // none: as far as the cancel let it come
    } cases[] = {
        {"to the end", false, std::nullopt, {"Done"}, kOutput},
        {"cancelled", true, std::nullopt, {"Aborted"}, std::nullopt},
        {"disk full",
         false,
         static_cast<int64_t>(k4GiB + k4GiB / 16),
         {"Error 16 Destination disk is full"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string source = dir.File("in.wav");
        const std::string destination = dir.File("out.wav");
        // On the disk: the header, then a hole that reads as zeros.
        auto header = BuildRiff({PcmFmtChunk(44100, 2, 16), {"data", {}, kSourceData, false}});
        WriteLE32(header, 4, static_cast<uint32_t>(header.size() - 8 + kSourceData));
        WriteFile(source, header);
        std::filesystem::resize_file(source, header.size() + kSourceData);
        SparseFileSystem fs;
        // A cancel keeps a file that was there: its shorter file goes to a new destination.
        if (!c.cancel) {
            fs.Put(destination, old);
        }
        fs.capacity = c.capacity;
        platform::ScopedFileSystem scope(fs);

        cSonabrix control;
        Endings sink;
        if (c.cancel) {
            sink.onProgress = [&](int32_t percent) {
                if (percent >= 95) {
                    control.Cancel();
                }
            };
        }
        control.Advise(sink);
        control.Init();
        control.SetFormat("Block", "Block format");
        control.SourceFile(source);
        control.Destination(destination);
        control.ConvertX();
        EXPECT_EQ(sink.endings, c.endings);
        EXPECT_EQ(fs.Names(), std::vector<std::string>{destination});
        if (c.data == 0) {
            EXPECT_EQ(fs.Head(destination), old);
            continue;
        }
        const int64_t length = fs.Length(destination).value_or(0);
        const auto data = static_cast<uint64_t>(length - 94);
        EXPECT_EQ(data, c.data.value_or(data));
        EXPECT_GT(data, k4GiB);
        EXPECT_LE(data, kOutput);
        EXPECT_EQ(FieldsOf(fs.Head(destination), 18),
                  (Fields{"RF64", 0xFFFFFFFF, "ds64", data + 86, data, data / 2000, 0, 0xFFFFFFFF,
                          0xFFFFFFFF}));
    }
}

} // namespace
} // namespace sonabrix

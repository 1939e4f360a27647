/*
 * Checks that a reader of sample data gives the same frames whatever the block size, sample type,
 * starting frame or byte source. Noise is built into WAV bytes whose raw data are kept beside
 * them, so what is read can be compared with what was stored. The bytes go in through a file or an
 * in-memory source, are read to the end by a helper that loops until a read gives zero frames, and
 * are read again after a seek. Two wrapping byte sources make reads short or failing, and the
 * refusals are compared by error kind.
 */
#include <bit>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <vector>

#include <sonabrix/AutomationError.h>
#include <sonabrix/SampleReader.h>

#include "TestSupport.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::BuildRiff;
using test::Chunk;

// Not a multiple of 7, 333 or 4096, so reading in such blocks ends on a short one: 5000 frames are
// 714 blocks of 7 and 2 frames over.
constexpr std::size_t kFrames = 5000;

// A PCM or float file of noise: its bytes, and its data alone.
struct Made {
    std::vector<uint8_t> file;
    std::vector<uint8_t> data;
};

// `extra` adds bytes after the last whole frame, and they count in both the file and the returned
// data. Tag 3 makes the noise floating point and expects 32 or 64 bits.
Made Noise(uint16_t tag, uint16_t channels, uint16_t bits, std::size_t frames = kFrames,
           std::size_t extra = 0) {
    Chunk fmt = test::PcmFmtChunk(8000, channels, bits);
    WriteLE16(fmt.data, 0, tag);
    std::vector<uint8_t> data = test::NoiseBytes(frames * channels * bits / 8 + extra, bits);
    if (tag == 3) {
        // Floats in [-1, 1): noise in the top bits of the mantissa, of either sign.
        const std::size_t width = bits / 8;
        // Samples are little-endian, so the last byte holds the sign and the top seven exponent
        // bits. Setting those to 0x3F and clearing the exponent's lowest bit in the byte before
        // keeps the exponent below that of 1.0. No sample can then be infinite, NaN or of
        // magnitude 1 or more.
        for (std::size_t at = 0; at + width <= data.size(); at += width) {
            data[at + width - 1] = static_cast<uint8_t>((data[at + width - 1] & 0x80) | 0x3F);
            data[at + width - 2] &= bits == 32 ? 0x7F : 0xEF;
        }
    }
    return {BuildRiff({fmt, Chunk{"data", data, std::nullopt, true}}), data};
}

// Starts at the reader's current position, so a caller wanting the whole file again must seek to 0
// first. Only the frames a read reports are appended, since the tail of `part` still holds older
// samples after a short read.
template <typename T> std::vector<T> ReadAll(SampleReader& reader, std::size_t block) {
    std::vector<T> all;
    std::vector<T> part(block * reader.Channels());
    while (const std::size_t frames = reader.Read(std::span(part))) {
        all.insert(all.end(), part.begin(), part.begin() + frames * reader.Channels());
    }
    return all;
}

TEST(SampleReader, HandsOutEachTypeAlikeInBlocksOfAnySize) {
    test::TempDir dir;
    const Made made = Noise(1, 2, 24);
    test::WriteFile(dir.File("s24.wav"), made.file);
    SampleReader reader(dir.File("s24.wav"));
    EXPECT_EQ(reader.Format().bits, 24);
    EXPECT_EQ(reader.Rate(), 8000u);
    EXPECT_EQ(reader.Frames(), int64_t(kFrames));
    // The block is larger than the file, so its end must show as a short count.
    const auto ints = ReadAll<int32_t>(reader, kFrames + 10);
    ASSERT_EQ(ints.size(), kFrames * 2);
    // The step is odd, so the samples checked alternate between the two channels.
    for (std::size_t i = 0; i < ints.size(); i += 997) {
        const uint32_t stored =
            made.data[3 * i] | made.data[3 * i + 1] << 8 | uint32_t{made.data[3 * i + 2]} << 16;
        // Narrower samples fill the top of the 32-bit integer: stored 0x800000 becomes 0x80000000,
        // the most negative value.
        EXPECT_EQ(ints[i], static_cast<int32_t>(stored << 8)) << i;
    }
    // At the end, reading gives 0 frames and does not throw; ReadAll relies on this to stop.
    std::vector<int32_t> after(8);
    EXPECT_EQ(reader.Read(std::span(after)), 0u);
    // Blocks of 7 frames, of 1, and a span holding a frame and a half, from the start again.
    for (std::size_t block : {7u, 1u}) {
        reader.Seek(0);
        EXPECT_EQ(ReadAll<int32_t>(reader, block), ints);
    }
    reader.Seek(0);
    // Three samples hold one whole stereo frame, so one frame is counted and the third element is
    // left unchecked. As 16-bit integers the samples are the upper halves of the 32-bit ones, cut
    // off and not rounded.
    std::vector<int16_t> three(3);
    EXPECT_EQ(reader.Read(std::span(three)), 1u);
    EXPECT_EQ(three[0], ints[0] >> 16);
    EXPECT_EQ(three[1], ints[1] >> 16);
    reader.Seek(0);
    const auto doubles = ReadAll<double>(reader, 333);
    ASSERT_EQ(doubles.size(), ints.size());
    for (std::size_t i = 0; i < ints.size(); ++i) {
        // Exact equality is right here, because dividing a 32-bit integer by 2^31 loses nothing in
        // a double.
        ASSERT_EQ(doubles[i], ints[i] / 2147483648.0) << i;
    }
}

TEST(SampleReader, SeeksForwardAndBackToTheFramesReadingThroughGives) {
    test::TempDir dir;
    test::WriteFile(dir.File("s16.wav"), Noise(1, 3, 16).file);
    SampleReader reader(dir.File("s16.wav"));
    const auto all = ReadAll<int16_t>(reader, 4096);
    ASSERT_EQ(all.size(), kFrames * 3);
    std::vector<int16_t> part(100 * 3);
    // The order mixes jumps both ways, and two targets lie near the end: from 4950 only 50 frames
    // remain, from 4999 only one.
    for (int64_t frame : {1234, 10, 4950, 0, 4999}) {
        reader.Seek(frame);
        EXPECT_EQ(reader.Position(), frame);
        const std::size_t got = reader.Read(std::span(part));
        EXPECT_EQ(got, std::min<std::size_t>(100, kFrames - frame));
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + got * 3, all.begin() + frame * 3));
        EXPECT_EQ(reader.Position(), frame + int64_t(got));
    }
    // Seeking past the end is allowed and just leaves nothing to read. The largest int64_t would
    // overflow if multiplied by the frame size unchecked.
    for (int64_t past : {int64_t(kFrames) + 1000, std::numeric_limits<int64_t>::max()}) {
        reader.Seek(past);
        EXPECT_EQ(reader.Read(std::span(part)), 0u);
    }
    EXPECT_THROW(reader.Seek(-1), std::invalid_argument);
}

TEST(SampleReader, ReadsBytesAsItReadsTheFile) {
    for (const std::string name :
         {"ima_sox_stereo_22050.wav", "float_f64_stereo_8000.wav", "pcm_u8_mono_8000_odd.wav"}) {
        const auto bytes = test::ReadFile(test::Fixture(name));
        SampleReader fromFile(test::Fixture(name));
        SampleReader fromBytes(MemoryBytes(bytes));
        EXPECT_EQ(fromBytes.Format(), fromFile.Format()) << name;
        EXPECT_EQ(fromBytes.Frames(), fromFile.Frames()) << name;
        const auto samples = ReadAll<float>(fromFile, 1000);
        EXPECT_FALSE(samples.empty());
        EXPECT_EQ(ReadAll<float>(fromBytes, 1000), samples) << name;
        // Both readers are at their end by now, so this also seeks an in-memory source back.
        fromBytes.Seek(17);
        std::vector<float> one(fromBytes.Channels());
        ASSERT_EQ(fromBytes.Read(std::span(one)), 1u);
        EXPECT_EQ(one[0], samples[17 * one.size()]) << name;
    }
}

TEST(SampleReader, FloatDataScaleToIntegersAndKeepTheirValuesAsFloats) {
    test::TempDir dir;
    const Made made = Noise(3, 1, 64, 300);
    test::WriteFile(dir.File("f64.wav"), made.file);
    SampleReader reader(dir.File("f64.wav"));
    const auto doubles = ReadAll<double>(reader, 64);
    reader.Seek(0);
    const auto shorts = ReadAll<int16_t>(reader, 64);
    ASSERT_EQ(doubles.size(), 300u);
    ASSERT_EQ(shorts.size(), 300u);
    for (std::size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(doubles[i], std::bit_cast<double>(ReadLE64(made.data, 8 * i)));
        // Full scale is 32768 and the result is rounded, not cut off: 0.75 gives 24576.
        EXPECT_EQ(shorts[i], static_cast<int16_t>(std::nearbyint(doubles[i] * 32768))) << i;
    }
}

TEST(SampleReader, LeavesOutALastFrameTheDataHoldsPartOf) {
    test::TempDir dir;
    // The data are 4003 bytes: 1000 frames of 4 bytes, and 3 bytes that do not make another.
    test::WriteFile(dir.File("cut.wav"), Noise(1, 2, 16, 1000, 3).file);
    SampleReader reader(dir.File("cut.wav"));
    EXPECT_EQ(reader.Frames(), 1000);
    EXPECT_EQ(ReadAll<int16_t>(reader, 333).size(), 2000u);
}

// Reads that start at or past `good` fail.
class FailingBytes final : public ByteSource {
public:
    FailingBytes(std::vector<uint8_t> bytes, int64_t good)
        : bytes_(std::move(bytes)), memory_(MemoryBytes(bytes_)), good_(good) {}
    int64_t Read(std::span<uint8_t> into) override {
        // Seeking by 0 from the current position (whence 1) tells where the read starts. A read
        // that starts before `good_` succeeds even if it runs beyond it.
        return memory_->Seek(0, 1) >= good_ ? -1 : memory_->Read(into);
    }
    int64_t Seek(int64_t offset, int whence) override { return memory_->Seek(offset, whence); }

private:
    // Declared before `memory_`, which is built from it: members are initialised in declaration
    // order.
    std::vector<uint8_t> bytes_;
    std::unique_ptr<ByteSource> memory_;
    int64_t good_;
};

// Hands out at most 7 bytes a read, as a stream may.
class TrickleBytes final : public ByteSource {
public:
    explicit TrickleBytes(std::vector<uint8_t> bytes)
        : bytes_(std::move(bytes)), memory_(MemoryBytes(bytes_)) {}
    int64_t Read(std::span<uint8_t> into) override {
        // Seven is no multiple of the 4-byte stereo frame, so frames are split between reads and a
        // short read must not be taken for the end.
        return memory_->Read(into.first(std::min<std::size_t>(into.size(), 7)));
    }
    int64_t Seek(int64_t offset, int whence) override { return memory_->Seek(offset, whence); }

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<ByteSource> memory_;
};

TEST(SampleReader, ReadsBytesHandedOutAFewAtATimeWhole) {
    const Made made = Noise(1, 2, 16);
    SampleReader reader(std::make_unique<TrickleBytes>(made.file));
    const auto samples = ReadAll<int16_t>(reader, 1000);
    ASSERT_EQ(samples.size(), kFrames * 2);
    EXPECT_EQ(test::Int16Bytes(samples), made.data);
}

// Gives None when nothing is thrown; exceptions of other types pass through. It serves for failing
// reads as well as for opening.
ErrorKind KindOfOpening(const std::function<void()>& open) {
    try {
        open();
    } catch (const AutomationError& e) {
        return e.kind();
    }
    return ErrorKind::None;
}

TEST(SampleReader, RefusesWhatTheControlRefusesWithItsErrors) {
    test::TempDir dir;
    test::WriteFile(dir.File("text.wav"), std::vector<uint8_t>(100, 'x'));
    const auto file = Noise(1, 1, 16).file;
    auto noRate = Noise(1, 2, 16, 10).file;
    // Offset 24 is the 12-byte RIFF header, the 8-byte chunk header and 4 bytes into the format
    // record, which holds as long as that chunk comes first.
    WriteLE32(noRate, 24, 0); // the record's frames per second
    test::WriteFile(dir.File("norate.wav"), noRate);
    const struct {
        const char* what;
        std::function<void()> open;
        ErrorKind kind;
    } cases[] = {
        {"missing", [&] { SampleReader(dir.File("missing.wav")); }, ErrorKind::FileMissing},
        {"folder", [&] { SampleReader(dir.path().string()); }, ErrorKind::FileMissing},
        {"not a WAV file", [&] { SampleReader(dir.File("text.wav")); },
         ErrorKind::FormatNotSupported},
        {"no data chunk", [&] { SampleReader(test::Fixture("struct_no_data.wav")); },
         ErrorKind::CouldNotOpenFile},
        {"no frames per second", [&] { SampleReader(dir.File("norate.wav")); },
         ErrorKind::CantInitConversion},
        {"empty bytes", [&] { SampleReader(MemoryBytes({})); }, ErrorKind::FormatNotSupported},
        {"bytes failing in the header",
         [&] { SampleReader(std::make_unique<FailingBytes>(file, 0)); },
         ErrorKind::CouldNotOpenFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOfOpening(c.open), c.kind) << c.what;
    }
    // A null source is a caller's mistake and throws another type, which KindOfOpening would not
    // catch, so it stands outside the table.
    EXPECT_THROW(SampleReader(std::unique_ptr<ByteSource>()), std::invalid_argument);
}

TEST(SampleReader, BytesFailingInTheDataFailTheRead) {
    const auto file = Noise(1, 1, 16).file;
    // After a 44-byte header, reads starting 2000 bytes or more into the 10000 bytes of data fail.
    // Opening stays outside the checked call, so the error has to come from reading.
    SampleReader reader(std::make_unique<FailingBytes>(file, 44 + 2000));
    EXPECT_EQ(KindOfOpening([&] { ReadAll<int16_t>(reader, 100); }), ErrorKind::CouldNotOpenFile);
}

} // namespace
} // namespace sonabrix

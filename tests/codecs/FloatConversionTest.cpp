/*
 * Runs the float driver's conversions on bytes built by hand and compares whole outputs, which
 * pins rounding, clipping and sample layout bit for bit. Format records choose the conversion,
 * F32, F64 and Samples build its bytes, and ExpectExact converts one table row in a single final
 * call. The remaining tests cover what rows cannot: a round trip of every small-width value,
 * delivery through small destinations, and size arithmetic up to the 64-bit limit.
 */
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/float/FloatDriver.h"

namespace sonabrix {
namespace {

using test::ConvertAll;
using test::ExtensibleRecord;
using test::PcmRecord;
using test::Samples;

std::vector<uint8_t> FloatRecord(uint32_t rate, uint16_t channels, uint16_t bits = 32) {
    return PcmRecord(rate, channels, bits, WAVE_FORMAT_IEEE_FLOAT);
}

std::vector<uint8_t> F32(std::initializer_list<double> values) {
    std::vector<uint8_t> out;
    for (const double v : values) {
        // The value is narrowed to float first, then its bits go out lowest byte first whatever
        // the host's order: 1.0 is 0x3F800000 and becomes 00 00 80 3F.
        const auto u = std::bit_cast<uint32_t>(static_cast<float>(v));
        for (unsigned b = 0; b < 4; ++b) {
            out.push_back(static_cast<uint8_t>(u >> (8 * b)));
        }
    }
    return out;
}

std::vector<uint8_t> F64(std::initializer_list<double> values) {
    std::vector<uint8_t> out;
    for (const double v : values) {
        // Nothing is narrowed here, so the bytes keep the bits below float's precision that the
        // f64 cases depend on.
        const auto u = std::bit_cast<uint64_t>(v);
        for (unsigned b = 0; b < 8; ++b) {
            out.push_back(static_cast<uint8_t>(u >> (8 * b)));
        }
    }
    return out;
}

// Steps are powers of two, so a product such as 32766.5 * k15 is exact in float as well as double
// and lies truly halfway between two samples.
constexpr double k15 = 1.0 / 32768; // one 16-bit step
// One 24-bit step, followed by one 32-bit step: full scale is 2^(bits - 1).
constexpr double k23 = 1.0 / 8388608;
constexpr double k31 = 1.0 / 2147483648.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The source and destination are format records; in and out are the sample bytes in those formats.
struct ExactCase {
    const char* what;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

void ExpectExact(const ExactCase& c) {
    SCOPED_TRACE(c.what);
    const auto conversion = MakeFloatDriver()->OpenConversion(c.source, c.destination);
    ASSERT_NE(conversion, nullptr);
    // The 16 spare bytes let a conversion that produces too much show it in t.produced, instead of
    // being held to the right size by the buffer.
    std::vector<uint8_t> dst(c.out.size() + 16);
    // The last argument marks the end of the stream, without which a cut last frame would not be
    // converted.
    const Transfer t = conversion->Convert(c.in, dst, true);
    EXPECT_EQ(t.consumed, c.in.size());
    ASSERT_EQ(t.produced, c.out.size());
    dst.resize(t.produced);
    EXPECT_EQ(dst, c.out);
}

// Samples scale by 2^(bits - 1), and ties go to the even neighbour: 0.5, 1.5, 2.5 and 3.5 steps
// give 0, 2, 2 and 4. At 16 bits 1.0 scales to 32768, one past the largest sample, and clips to
// 32767, while -1.0 fits exactly. Infinities clip like large values. NaN becomes silence, which is
// 0 for signed samples and 128 for unsigned bytes.
TEST(FloatConversion, FloatToPcmRoundsTiesToEvenAndClips) {
    auto shortRecord = FloatRecord(8000, 1);
    // Sixteen bytes end the record after its bits per sample, without the cbSize field of
    // WAVEFORMATEX, and the driver must still take it.
    shortRecord.resize(16);
    const ExactCase cases[] = {
        {"f32 to s16", FloatRecord(8000, 1), PcmRecord(8000, 1, 16),
         F32({0.0, 0.25, 0.5 * k15, 1.5 * k15, 2.5 * k15, 3.5 * k15, -0.5 * k15, -1.5 * k15,
              -2.5 * k15}),
         Samples(16, {0, 8192, 0, 2, 2, 4, 0, -2, -2})},
        {"f32 to s16 at full scale", FloatRecord(8000, 1), PcmRecord(8000, 1, 16),
         F32({1.0, -1.0, 32766.5 * k15, 32767.5 * k15, -32768.5 * k15, 1e10, -kInf, kInf, kNaN}),
         Samples(16, {32767, -32768, 32766, 32767, -32768, 32767, -32768, 32767, 0})},
        {"f32 to u8", FloatRecord(8000, 1), PcmRecord(8000, 1, 8),
         F32({0.0, -1.0, 1.0, 0.5 / 128, 1.5 / 128, -1.5 / 128, 127.5 / 128, kNaN}),
         Samples(8, {128, 0, 255, 128, 130, 126, 255, 128})},
        {"f32 to s24", FloatRecord(8000, 1), PcmRecord(8000, 1, 24),
         F32({0.5 * k23, 1.5 * k23, -1.5 * k23, 1.0, -1.0, 0.5}),
         Samples(24, {0, 2, -2, 8388607, -8388608, 4194304})},
        {"f32 to s32", FloatRecord(8000, 1), PcmRecord(8000, 1, 32),
         F32({1.0, -1.0, 0.5, 1.5 * k31, 0.5 * k31, -2.0}),
         Samples(32, {2147483647, -2147483648LL, 1073741824, 2, 0, -2147483648LL})},
        // Double keeps what float cannot: 0.5 + 2^-30 of a step rounds up, float holds only 0.5.
        {"f64 to s16", FloatRecord(8000, 1, 64), PcmRecord(8000, 1, 16),
         F64({0.5 * k15, 1.5 * k15, (0.5 + 1.0 / (1 << 30)) * k15, 32766.5 * k15, -2.0, kNaN}),
         Samples(16, {0, 2, 1, 32766, -32768, 0})},
        {"f64 to s32", FloatRecord(8000, 1, 64), PcmRecord(8000, 1, 32),
         F64({0.5 + 0.5 * k31, 0.5 + 1.5 * k31, 1.0 - k31}),
         Samples(32, {1073741824, 1073741826, 2147483647})},
        {"stereo f32 to s16", FloatRecord(8000, 2), PcmRecord(8000, 2, 16),
         F32({k15, -k15, 0.5, -0.5}), Samples(16, {1, -1, 16384, -16384})},
        {"record of 16 bytes", shortRecord, PcmRecord(8000, 1, 16), F32({7 * k15}),
         Samples(16, {7})},
        {"extensible float", ExtensibleRecord(8000, 2, 32, 32, 3, WAVE_FORMAT_IEEE_FLOAT),
         PcmRecord(8000, 2, 16), F32({-5 * k15, 9 * k15}), Samples(16, {-5, 9})},
        // A cut last frame: its whole samples are kept, the missing ones are silent.
        {"partial stereo frame", FloatRecord(8000, 2), PcmRecord(8000, 2, 16),
         F32({3 * k15, 4 * k15, 5 * k15}), Samples(16, {3, 4, 5, 0})},
    };
    for (const auto& c : cases) {
        ExpectExact(c);
    }
}

// Values of up to 24 bits fit float's mantissa, so their results are exact. From 32 bits,
// 2147483647 rounds up to 2^31 and reads as 1.0, and 16777219, halfway between 16777218 and
// 16777220, goes to the latter, whose mantissa is even. Unsigned bytes lose their offset of 128
// first, so 255 gives 127/128.
TEST(FloatConversion, PcmToFloatDividesByFullScale) {
    const ExactCase cases[] = {
        {"s16", PcmRecord(8000, 1, 16), FloatRecord(8000, 1),
         Samples(16, {0, 1, -1, 32767, -32768, 12345}),
         F32({0.0, k15, -k15, 32767 * k15, -1.0, 12345 * k15})},
        // Long enough for runs of eight samples at a time and a tail.
        {"s16 runs", PcmRecord(8000, 1, 16), FloatRecord(8000, 1),
         Samples(16, {0, 1, -1, 32767, -32768, 12345, -12345, 2, 3, -3, 100, -100, 32766, -32767, 7,
                      -8, 9, -10, 11}),
         F32({0.0, k15, -k15, 32767 * k15, -1.0, 12345 * k15, -12345 * k15, 2 * k15, 3 * k15,
              -3 * k15, 100 * k15, -100 * k15, 32766 * k15, -32767 * k15, 7 * k15, -8 * k15,
              9 * k15, -10 * k15, 11 * k15})},
        {"u8", PcmRecord(8000, 1, 8), FloatRecord(8000, 1), Samples(8, {0, 128, 255, 129}),
         F32({-1.0, 0.0, 127.0 / 128, 1.0 / 128})},
        {"s24", PcmRecord(8000, 1, 24), FloatRecord(8000, 1),
         Samples(24, {8388607, -8388608, 1, -1}), F32({8388607 * k23, -1.0, k23, -k23})},
        // 32 bits round once to float's 24-bit mantissa: 2^24 + 1 is a tie and goes to even.
        {"s32", PcmRecord(8000, 1, 32), FloatRecord(8000, 1),
         Samples(32, {2147483647, -2147483648LL, 16777217, 16777219, 65536}),
         F32({1.0, -1.0, 16777216 * k31, 16777220 * k31, 65536 * k31})},
        {"extensible s24", ExtensibleRecord(8000, 2, 24, 24, 3), FloatRecord(8000, 2),
         Samples(24, {-3, 3}), F32({-3 * k23, 3 * k23})},
        {"partial s16 frame", PcmRecord(8000, 2, 16), FloatRecord(8000, 2), Samples(16, {1, 2, 3}),
         F32({k15, 2 * k15, 3 * k15, 0.0})},
        // Unsigned silence is 0x80, which is 0.0.
        {"partial u8 frame", PcmRecord(8000, 2, 8), FloatRecord(8000, 2), Samples(8, {0, 255, 0}),
         F32({-1.0, 127.0 / 128, -1.0, 0.0})},
    };
    for (const auto& c : cases) {
        ExpectExact(c);
    }
}

// Every value of 8, 16 and 24 bits comes back unchanged through float.
TEST(FloatConversion, PcmThroughFloatIsLossless) {
    const auto driver = MakeFloatDriver();
    for (const uint16_t bits : {uint16_t{8}, uint16_t{16}, uint16_t{24}}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const auto encoder =
            driver->OpenConversion(PcmRecord(48000, 1, bits), FloatRecord(48000, 1));
        const auto decoder =
            driver->OpenConversion(FloatRecord(48000, 1), PcmRecord(48000, 1, bits));
        ASSERT_NE(encoder, nullptr);
        ASSERT_NE(decoder, nullptr);
        const std::size_t bytes = bits / 8u;
        const uint32_t count = 1u << bits;
        // A million values per pass.
        const uint32_t pass = std::min(count, 1u << 20);
        std::vector<uint8_t> pcm(pass * bytes);
        std::vector<uint8_t> floats(pass * 4);
        std::vector<uint8_t> back(pcm.size());
        for (uint32_t first = 0; first < count; first += pass) {
            for (uint32_t i = 0; i < pass; ++i) {
                for (std::size_t b = 0; b < bytes; ++b) {
                    // The counter's low bytes are the sample, so counting covers each bit pattern
                    // of the width, negative values included.
                    pcm[i * bytes + b] = static_cast<uint8_t>((first + i) >> (8 * b));
                }
            }
            // Buffers hold whole samples and exactly fit the result, so nothing is left over
            // between passes although the stream is not ended.
            ASSERT_EQ(encoder->Convert(pcm, floats, false).produced, floats.size());
            ASSERT_EQ(decoder->Convert(floats, back, false).produced, back.size());
            ASSERT_EQ(back, pcm) << "values from " << first;
        }
    }
}

TEST(FloatConversion, SmallDestinationsDeliverTheSameBytes) {
    // These 40005 bytes end inside a frame for the cases with 8-byte and 4-byte frames, while the
    // 9-byte frames of the last case fit exactly 4445 times.
    const auto noise = test::NoiseBytes(8 * 5000 + 5);
    struct Case {
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
    };
    const Case cases[] = {
        {FloatRecord(44100, 2), PcmRecord(44100, 2, 16)},
        {FloatRecord(44100, 1, 64), PcmRecord(44100, 1, 24)},
        {PcmRecord(44100, 2, 16), FloatRecord(44100, 2)},
        {PcmRecord(44100, 3, 24), FloatRecord(44100, 3)},
    };
    for (const auto& c : cases) {
        const auto conversion = MakeFloatDriver()->OpenConversion(c.source, c.destination);
        ASSERT_NE(conversion, nullptr);
        const auto whole = ConvertAll(*conversion, noise, 1 << 20);
        // The same conversion serves both runs, so nothing from the first may carry over into the
        // second.
        const auto small = ConvertAll(*conversion, noise, 100, 1000);
        EXPECT_EQ(small, whole);
        EXPECT_EQ(whole.size(), conversion->DestinationBound(noise.size()));
        // A cut last frame gives one whole frame and then the stream is drained.
        std::vector<uint8_t> dst(64);
        const uint32_t block = conversion->SourceBlockBytes();
        // One byte short of a frame: for stereo float, 7 of 8 bytes must still give all 4 bytes of
        // a 16-bit stereo frame.
        const auto tail = std::span(noise).first(block - 1);
        const Transfer t = conversion->Convert(tail, dst, true);
        EXPECT_EQ(t.consumed, tail.size());
        EXPECT_EQ(t.produced, conversion->DestinationBound(block));
        const Transfer drained = conversion->Convert({}, dst, true);
        EXPECT_EQ(drained.consumed + drained.produced, 0u);
        // Without the end a cut frame is left for the next call.
        EXPECT_EQ(conversion->Convert(tail, dst, false).consumed, 0u);
    }
}

TEST(FloatConversion, SizesBoundTheOutputAndNeverOverflow) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    const std::pair<std::vector<uint8_t>, std::vector<uint8_t>> cases[] = {
        {FloatRecord(44100, 2), PcmRecord(44100, 2, 8)},
        {FloatRecord(44100, 2, 64), PcmRecord(44100, 2, 32)},
        {PcmRecord(8000, 1, 8), FloatRecord(8000, 1)},
    };
    for (const auto& [source, destination] : cases) {
        const auto conversion = MakeFloatDriver()->OpenConversion(source, destination);
        ASSERT_NE(conversion, nullptr);
        const uint32_t block = conversion->SourceBlockBytes();
        const uint32_t out = ReadWaveFormat(destination).nBlockAlign;
        EXPECT_EQ(block, ReadWaveFormat(source).nBlockAlign);
        EXPECT_EQ(conversion->DestinationBound(3 * block), 3u * out);
        // DestinationBound rounds up to whole frames and SourceFor rounds down. For stereo float
        // to 8 bits, with frames of 8 and 2 bytes, 25 source bytes give a bound of 8, and 11
        // destination bytes ask for 40.
        EXPECT_EQ(conversion->DestinationBound(3 * block + 1), 4u * out);
        EXPECT_EQ(conversion->SourceFor(5 * out + 1), 5u * block);
        EXPECT_EQ(conversion->SourceFor(1), block); // at least one block
        // Huge sizes saturate instead of wrapping around.
        const uint64_t frames = max / block + (max % block != 0);
        EXPECT_EQ(conversion->DestinationBound(max), frames > max / out ? max : frames * out);
        // A product that wrapped could come out smaller for the larger request.
        EXPECT_GE(conversion->SourceFor(max), conversion->SourceFor(max / 2));
    }
}

} // namespace
} // namespace sonabrix

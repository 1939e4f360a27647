/*
 * Checks PCM conversion by its exact output bytes: depth, channel mixing, dither, resampling and
 * buffer sizes. A test builds wave format records, opens a conversion between them through the
 * driver (the first dither test goes to PcmConversion itself), feeds it bytes and compares what
 * comes out. The expected bytes are literals worked out by hand, a formula recomputed in the test,
 * or the output of a second conversion that must agree. A conversion carries a stream from call to
 * call, so a test that leaves one in the middle resets it before the next run.
 */
#include "codecs/pcm/PcmConversion.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/pcm/Dither.h"
#include "codecs/pcm/PcmDriver.h"
#include "codecs/pcm/PcmLayout.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

using test::ConvertAll;
using test::ExtensibleRecord;
using test::PcmRecord;
using test::Samples;

// One whole stream: `in` is handed over in a single final call and `out` is everything that call
// must give, so a partial last frame belongs to the case too.
struct ExactCase {
    const char* what;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

// A half goes towards positive infinity, not away from zero. From 16 to 8 bits, 384 is 1.5 steps
// and gives 2 (stored as 130), while -384 is -1.5 steps and gives -1 (stored as 127). Full scale,
// 32767, would round to 256 and is clipped to 255.
TEST(PcmConversion, BitsAndChannelsRoundHalvesUpAndClip) {
    // Mixing and narrowing must round once, on the exact average. In the stereo to mono u8 case
    // (-256, -1) averages -128.5, just past half a step, so it gives -1, stored as 127. Rounding
    // the average to -128 first would then give 0, stored as 128.
    const ExactCase cases[] = {
        {"u8 to s16", PcmRecord(8000, 1, 8), PcmRecord(8000, 1, 16), Samples(8, {0, 128, 255, 1}),
         Samples(16, {-32768, 0, 32512, -32512})},
        {"s16 to u8", PcmRecord(8000, 1, 16), PcmRecord(8000, 1, 8),
         Samples(16, {128, -129, 32767, -32768, 127, -128, 0, 383, 384, -384}),
         Samples(8, {129, 127, 255, 0, 128, 128, 128, 129, 130, 127})},
        {"s24 to s16", PcmRecord(8000, 1, 24), PcmRecord(8000, 1, 16),
         Samples(24, {128, -129, 127, -128, 8388607, -8388608, 384}),
         Samples(16, {1, -1, 0, 0, 32767, -32768, 2})},
        {"s32 to s16", PcmRecord(8000, 1, 32), PcmRecord(8000, 1, 16),
         Samples(32, {32768, -32769, 2147483647, -2147483648LL, 98304, -98304}),
         Samples(16, {1, -1, 32767, -32768, 2, -1})},
        {"s24 to u8", PcmRecord(8000, 1, 24), PcmRecord(8000, 1, 8),
         Samples(24, {32768, -32769, 8388607}), Samples(8, {129, 127, 255})},
        {"stereo s16 to mono s16", PcmRecord(8000, 2, 16), PcmRecord(8000, 1, 16),
         Samples(16, {1, 2, -1, -2, 32767, 32767, -32768, -32768, 32767, -32768}),
         Samples(16, {2, -1, 32767, -32768, 0})},
        {"stereo s24 to mono s16", PcmRecord(8000, 2, 24), PcmRecord(8000, 1, 16),
         Samples(24, {256, 512, -256, -512}), Samples(16, {2, -1})},
        {"stereo s16 to mono u8", PcmRecord(8000, 2, 16), PcmRecord(8000, 1, 8),
         Samples(16, {256, 0, -256, -1}), Samples(8, {129, 127})},
        {"three channels to mono", PcmRecord(8000, 3, 16), PcmRecord(8000, 1, 16),
         Samples(16, {1, 2, 3, 0, 0, -2}), Samples(16, {2, -1})},
        {"mono to stereo", PcmRecord(8000, 1, 16), PcmRecord(8000, 2, 16), Samples(16, {5, -7}),
         Samples(16, {5, 5, -7, -7})},
        {"mono u8 to stereo s16", PcmRecord(8000, 1, 8), PcmRecord(8000, 2, 16),
         Samples(8, {128, 255}), Samples(16, {0, 0, 32512, 32512})},
        {"identical formats", PcmRecord(8000, 2, 16), PcmRecord(8000, 2, 16),
         Samples(16, {1, -2, 32767, -32768}), Samples(16, {1, -2, 32767, -32768})},
        {"extensible s16 to plain", ExtensibleRecord(8000, 2, 16, 16, 0x3), PcmRecord(8000, 2, 16),
         Samples(16, {7, -9}), Samples(16, {7, -9})},
        {"extensible 20 valid bits in 24", ExtensibleRecord(8000, 1, 24, 20, 0x4),
         PcmRecord(8000, 1, 16), Samples(24, {0x7FFFF0, 0x000080}), Samples(16, {32767, 1})},
        // The last, partial frame is completed with silence: (10, 0) gives 5.
        {"partial s16 frame", PcmRecord(8000, 2, 16), PcmRecord(8000, 1, 16),
         Samples(16, {4, 6, 10}), Samples(16, {5, 5})},
        // Unsigned silence is 0x80: (0xA0, 0x80) gives 0x90.
        {"partial u8 frame", PcmRecord(8000, 2, 8), PcmRecord(8000, 1, 8),
         Samples(8, {0x90, 0x90, 0xA0}), Samples(8, {0x90, 0x90})},
    };
    const PcmDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto conversion = driver.OpenConversion(c.source, c.destination);
        ASSERT_NE(conversion, nullptr);
        // The 16 spare bytes let a conversion that produces too much show it in `produced`. With a
        // buffer of the exact size the surplus would simply not fit and go unnoticed.
        std::vector<uint8_t> dst(c.out.size() + 16);
        // The last argument ends the stream. Without it a partial frame could not be completed,
        // since more input might still follow.
        const Transfer t = conversion->Convert(c.in, dst, true);
        EXPECT_EQ(t.consumed, c.in.size());
        ASSERT_EQ(t.produced, c.out.size());
        // Cut to the produced length so that the vector comparison leaves out the spare room. The
        // size check above must come first, or the difference would be reported as one between
        // contents.
        dst.resize(t.produced);
        EXPECT_EQ(dst, c.out);
    }
}

TEST(PcmConversion, FiveOneDownmixUsesNormalisedItuCoefficients) {
    // L = (FL + C/√2 + Ls/√2) / (1 + √2), R likewise; LFE dropped.
    const auto source = ExtensibleRecord(48000, 6, 16, 16, 0x3F);
    // The first five frames drive one speaker or the LFE alone, so a wrong weight shows by itself.
    // The sixth mixes them: left is (20000 + 0.7071 x 8000 - 0.7071 x 4000) / 2.4142 = 9456, and
    // right is (-20000 + 5657 + 2828) / 2.4142 = -4770. The last two are full scale on every
    // channel, which the division by the weights' sum must bring back to exactly full scale.
    const auto in = Samples(16, {10000,  0,      0,      0,      0,      0,      //
                                 0,      0,      10000,  0,      0,      0,      //
                                 0,      0,      0,      30000,  0,      0,      //
                                 0,      0,      0,      0,      10000,  0,      //
                                 0,      0,      0,      0,      0,      -10000, //
                                 20000,  -20000, 8000,   32767,  -4000,  4000,   //
                                 32767,  32767,  32767,  32767,  32767,  32767,  //
                                 -32768, -32768, -32768, -32768, -32768, -32768});
    const auto expected = Samples(16, {4142, 0, 2929, 2929, 0, 0, 2929, 0, 0, -2929, 9456, -4770,
                                       32767, 32767, -32768, -32768});
    // A plain record of six channels takes the same layout by default.
    for (const auto& record : {source, PcmRecord(48000, 6, 16)}) {
        // The driver is a temporary that is gone after this statement, while the conversion is
        // used below, so a conversion must not refer back to the driver that opened it.
        const auto conversion = PcmDriver().OpenConversion(record, PcmRecord(48000, 2, 16));
        ASSERT_NE(conversion, nullptr);
        EXPECT_EQ(ConvertAll(*conversion, in, 4096), expected);
    }
}

// The divisor of each output is the sum of the weights of the speakers the source really has, not
// a fixed one. With FC, LFE and SR alone, left hears only FC, so 10000c / c = 10000. Right hears
// FC and a silent SR, so 10000c / 2c = 5000. The LFE's 20000 reaches neither.
TEST(PcmConversion, DownmixFollowsTheChannelMask) {
    struct Case {
        uint16_t channels;
        uint32_t mask; // 0: plain record, the default layout of the count
        std::vector<uint8_t> frame;
        std::vector<uint8_t> stereo;
    };
    // Quad (FL FR BL BR): a back speaker weighs 1/√2 against the front's 1, so 10000 gives
    // 10000 x 0.7071 / 1.7071 = 4142 on its side. 7.1 without a mask: SL is the seventh, and
    // the left side weighs 1 + 3 x 0.7071.
    const Case cases[] = {
        {4, 0, Samples(16, {0, 0, 10000, 0}), Samples(16, {4142, 0})},
        {4, 0x33, Samples(16, {0, 0, 0, 10000}), Samples(16, {0, 4142})},
        {3, 0x7, Samples(16, {0, 0, 10000}), Samples(16, {4142, 4142})},
        {8, 0, Samples(16, {0, 0, 0, 0, 0, 0, 10000, 0}), Samples(16, {2265, 0})},
        // Speakers given in another order: FC, LFE, SR only.
        {3, 0x40C, Samples(16, {10000, 20000, 0}), Samples(16, {10000, 5000})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, mask " << c.mask);
        // A plain record cannot carry a mask, so zero selects the record type here and is never
        // written as a mask of its own.
        const auto record = c.mask == 0 ? PcmRecord(8000, c.channels, 16)
                                        : ExtensibleRecord(8000, c.channels, 16, 16, c.mask);
        const auto conversion = PcmDriver().OpenConversion(record, PcmRecord(8000, 2, 16));
        ASSERT_NE(conversion, nullptr);
        EXPECT_EQ(ConvertAll(*conversion, c.frame, 64), c.stereo);
    }
}

// In the 5.1 to quad case the centre joins both fronts: left is (10000 + 7071) / 1.7071 = 10000
// and right is 7071 / 1.7071 = 4142. The frame's 30000 on the LFE must vanish, as quad has no such
// speaker.
TEST(PcmConversion, MixesBetweenLayoutsBySpeaker) {
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
        std::vector<uint8_t> frame;
        // An output that no source speaker feeds has no weights to divide by and must be silent,
        // as the last four channels of stereo to 5.1 are.
        std::vector<uint8_t> out;
    };
    // c = 1/√2: a speaker the destination lacks goes to its nearest ones at c, and each output
    // is divided by the sum of its weights (docs/channels.md).
    const Case cases[] = {
        {"stereo to 5.1: the fronts", PcmRecord(8000, 2, 16), PcmRecord(8000, 6, 16),
         Samples(16, {10000, -20000}), Samples(16, {10000, -20000, 0, 0, 0, 0})},
        {"mono to 5.1: the centre", PcmRecord(8000, 1, 16), PcmRecord(8000, 6, 16),
         Samples(16, {10000}), Samples(16, {0, 0, 10000, 0, 0, 0})},
        {"mono to quad: both fronts", PcmRecord(8000, 1, 16), PcmRecord(8000, 4, 16),
         Samples(16, {10000}), Samples(16, {10000, 10000, 0, 0})},
        {"5.1 to quad: the centre to both fronts", PcmRecord(8000, 6, 16), PcmRecord(8000, 4, 16),
         Samples(16, {10000, 0, 10000, 30000, 0, 0}), Samples(16, {10000, 4142, 0, 0})},
        {"7.1 to 5.1: a side speaker to the back of its side", PcmRecord(8000, 8, 16),
         PcmRecord(8000, 6, 16), Samples(16, {0, 0, 0, 0, 0, 0, 10000, 0}),
         Samples(16, {0, 0, 0, 0, 4142, 0})},
        {"7.1 to 7 channels (FL FR FC LFE BC SL SR): the backs to the sides",
         PcmRecord(8000, 8, 16), ExtensibleRecord(8000, 7, 16, 16, 0x70F),
         Samples(16, {0, 0, 0, 0, 10000, -20000, 0, 0}), Samples(16, {0, 0, 0, 0, 0, 4142, -8284})},
        {"5.1 to 7.1: the sides silent", PcmRecord(8000, 6, 24), PcmRecord(8000, 8, 24),
         Samples(24, {1, 2, 3, 4, 5, 6}), Samples(24, {1, 2, 3, 4, 5, 6, 0, 0})},
        {"3 channels without a mask are 2.1: the fronts at full level", PcmRecord(8000, 3, 16),
         PcmRecord(8000, 2, 16), Samples(16, {10000, 20000, 30000}), Samples(16, {10000, 20000})},
        {"the destination's mask: stereo to FL FR FC", PcmRecord(8000, 2, 16),
         ExtensibleRecord(8000, 3, 16, 16, 0x7), Samples(16, {10000, 20000}),
         Samples(16, {10000, 20000, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto conversion = PcmDriver().OpenConversion(c.source, c.destination);
        ASSERT_NE(conversion, nullptr);
        EXPECT_EQ(ConvertAll(*conversion, c.frame, 64), c.out);
    }
}

TEST(PcmConversion, DitherStaysWithinAStepAndRepeats) {
    // A slow ramp over many steps of the target, so rounding alone would leave long flat runs.
    std::vector<int64_t> ramp24;
    // A step of 8 bits is 256 units of 16, so at 3 a sample this ramp stays about 85 samples on
    // one output value. The 24-bit ramp, at 37 a sample, stays about seven on one 16-bit value.
    std::vector<int64_t> ramp16;
    for (int64_t i = 0; i < 4096; ++i) {
        ramp24.push_back(i * 37 - 70000);
        ramp16.push_back(i * 3 - 6000);
    }
    // Writes the low `bits / 8` bytes of each value, lowest first. Going through uint64_t keeps
    // the two's complement pattern of negative values, so -1 at 16 bits becomes FF FF. Values must
    // fit the depth, as higher bytes are dropped.
    const auto bytes = [](uint16_t bits, const std::vector<int64_t>& values) {
        std::vector<uint8_t> out;
        for (const int64_t v : values) {
            for (unsigned b = 0; b < bits / 8u; ++b) {
                out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b)));
            }
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
        std::vector<uint8_t> in;
    };
    const Case cases[] = {
        {"24 to 16 bits", PcmRecord(8000, 1, 24), PcmRecord(8000, 1, 16), bytes(24, ramp24)},
        {"24 to 16 bits, resampled", PcmRecord(8000, 1, 24), PcmRecord(11025, 1, 16),
         bytes(24, ramp24)},
        {"32 bits stereo to 16 mono", PcmRecord(8000, 2, 32), PcmRecord(8000, 1, 16),
         bytes(32, ramp24)},
        {"16 to 8 bits", PcmRecord(8000, 1, 16), PcmRecord(8000, 1, 8), bytes(16, ramp16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto from = ReadPcmSource(c.source);
        const auto to = ReadPcmDestination(c.destination);
        ASSERT_TRUE(from && to);
        // The three conversions differ only in the dither flag, so any difference between
        // `rounded` and `noisy` comes from the dither and not from resampling or mixing.
        const auto plain = PcmConversion::Open(*from, *to, false);
        const auto dithered = PcmConversion::Open(*from, *to, true);
        const auto again = PcmConversion::Open(*from, *to, true);
        const auto rounded = ConvertAll(*plain, c.in, 4096);
        const auto noisy = ConvertAll(*dithered, c.in, 4096);
        // A separate conversion must give the same noisy bytes, so the noise has to start from the
        // same state at every opening. A seed from a clock, or a generator shared between
        // conversions, would break this.
        EXPECT_EQ(ConvertAll(*again, c.in, 4096), noisy);
        ASSERT_EQ(noisy.size(), rounded.size());
        const bool eight = to->bits == 8;
        std::size_t changed = 0;
        const std::size_t width = eight ? 1 : 2;
        // The bound takes whole samples only, which keeps the read of `b[i + 1]` below inside the
        // vector.
        for (std::size_t i = 0; i + width <= noisy.size(); i += width) {
            const auto value = [&](const std::vector<uint8_t>& b) {
                // 8-bit samples are unsigned and compared as stored. 16-bit ones need the cast to
                // int16_t: FF FF must read as -1, or a move from 0 to -1 would count as 65535
                // steps.
                return eight ? static_cast<int>(b[i])
                             : static_cast<int>(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
            };
            // Noise of up to one step either way, added before rounding down, moves the result by
            // one step at most. With a level of 0.9, adding 0.9 gives 1.8 and rounds down to 1,
            // against 0 without noise.
            EXPECT_LE(std::abs(value(noisy) - value(rounded)), 1) << i;
            changed += value(noisy) != value(rounded) ? 1 : 0;
        }
        // TPDF noise of a step each way moves a good share of the samples.
        EXPECT_GT(changed, noisy.size() / width / 10);
    }
    // A depth kept, or raised, is never dithered.
    const auto same = PcmConversion::Open(*ReadPcmSource(PcmRecord(8000, 1, 16)),
                                          *ReadPcmDestination(PcmRecord(8000, 1, 24)), true);
    // Raising the depth only adds a zero low byte, which is a product with 256: the ramp's first
    // value, -6000, becomes -1536000. Dither is asked for here, so noise added regardless would
    // break the equality.
    EXPECT_EQ(ConvertAll(*same, bytes(16, ramp16), 4096), [&] {
        std::vector<int64_t> wide;
        for (const int64_t v : ramp16) {
            wide.push_back(v * 256);
        }
        return bytes(24, wide);
    }());
}

// Dither is the opening's own: a conversion opened with it dithers, one opened after it on the
// same thread or on another rounds.
TEST(PcmConversion, DitherGoesWithTheOpeningThatAsksForIt) {
    std::vector<uint8_t> in;
    for (int i = 0; i < 2000; ++i) {
        // Steps of 53 are about a fifth of a 16-bit step, so most samples lie between two output
        // values, where dither can change the result.
        const auto v = static_cast<uint32_t>(i * 53);
        in.insert(in.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v >> 16)});
    }
    const auto source = PcmRecord(8000, 1, 24);
    const auto destination = PcmRecord(8000, 1, 16);
    const auto plain = PcmDriver().OpenConversion(source, destination);
    const auto dithered = PcmDriver().OpenConversion(source, destination, {.dither = true});
    std::unique_ptr<AcmConversion> otherThreads;
    // The thread starts after the dithered conversion was opened, so a flag left behind in shared
    // state would reach it. The join makes the pointer written by the thread ready to use below.
    std::thread([&] { otherThreads = PcmDriver().OpenConversion(source, destination); }).join();
    // `plain` is run again in each comparison with no Reset in between, which relies on a finished
    // stream leaving nothing behind for the next one.
    EXPECT_EQ(ConvertAll(*otherThreads, in, 4096), ConvertAll(*plain, in, 4096));
    EXPECT_NE(ConvertAll(*dithered, in, 4096), ConvertAll(*plain, in, 4096));
    EXPECT_EQ(ConvertAll(*PcmDriver().OpenConversion(source, destination), in, 4096),
              ConvertAll(*plain, in, 4096));
}

// Returns all the sample bytes of a fixture and leaves its format record in `record`. The check is
// an EXPECT because a gtest ASSERT cannot be used in a function that returns a value, so callers
// assert the size of the data before using it.
std::vector<uint8_t> ReadFixture(const std::string& name, std::vector<uint8_t>& record) {
    DecWAV source;
    EXPECT_EQ(source.OpenSource(test::Fixture(name)), SourceStatus::Ok);
    // A copy is taken because the record belongs to `source`, which ends with this function.
    record.assign(source.WFXPointer().begin(), source.WFXPointer().end());
    std::vector<uint8_t> data;
    std::vector<uint8_t> buffer(65536);
    for (int32_t got = 0;; got = 0) {
        const SourceStatus status = source.Read(buffer, got);
        // The bytes are appended before the status is looked at, so data that arrives together
        // with a status other than Ok is kept. The loop then ends on such a status or on an empty
        // read.
        data.insert(data.end(), buffer.begin(), buffer.begin() + got);
        if (status != SourceStatus::Ok || got == 0) {
            break;
        }
    }
    return data;
}

TEST(PcmConversion, ExtensibleFixturesConvertSampleForSample) {
    std::vector<uint8_t> record;
    {
        const auto data = ReadFixture("ext_s24_stereo_48000.wav", record);
        // 288000 bytes are 48000 stereo frames of 6 bytes. Checking this first keeps a short or
        // failed read from passing with few samples or none.
        ASSERT_EQ(data.size(), 288000u);
        const auto conversion = PcmDriver().OpenConversion(record, PcmRecord(48000, 2, 16));
        ASSERT_NE(conversion, nullptr);
        const auto out = test::ToInt16(ConvertAll(*conversion, data, 65536));
        ASSERT_EQ(out.size(), data.size() / 3);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The top 16 bits, plus one where the dropped byte is half a step or more.
            const auto hi = static_cast<int16_t>(data[i * 3 + 1] | (data[i * 3 + 2] << 8));
            // The sum is done in int and then limited: 7F FF FF has 32767 on top and a low byte
            // over half, so it would round to 32768. For a negative value the same rule goes
            // upwards: 80 FF FF is exactly -0.5 and gives 0.
            const int expected = std::min(hi + (data[i * 3] >= 0x80 ? 1 : 0), 32767);
            ASSERT_EQ(out[i], expected) << "sample " << i;
        }
    }
    {
        const auto data = ReadFixture("ext_s16_6ch_22050.wav", record);
        ASSERT_EQ(data.size(), 264600u);
        const auto in = test::ToInt16(data);
        const auto mono = PcmDriver().OpenConversion(record, PcmRecord(22050, 1, 16));
        const auto stereo = PcmDriver().OpenConversion(record, PcmRecord(22050, 2, 16));
        ASSERT_NE(mono, nullptr);
        ASSERT_NE(stereo, nullptr);
        const auto m = test::ToInt16(ConvertAll(*mono, data, 4000));
        const auto s = test::ToInt16(ConvertAll(*stereo, data, 4000));
        ASSERT_EQ(m.size(), 22050u);
        ASSERT_EQ(s.size(), 44100u);
        const double c = std::sqrt(0.5);
        for (std::size_t f = 0; f < m.size(); ++f) {
            const auto* x = &in[f * 6];
            // Mono is the plain average of all six channels, the fourth included, unlike the
            // stereo mix below, which leaves that one out.
            const int sum = x[0] + x[1] + x[2] + x[3] + x[4] + x[5];
            // Floor of the value plus one half rounds halves up for both signs: -2.5 gives -2,
            // where std::lround would give -3 and disagree with the conversion.
            ASSERT_EQ(m[f], static_cast<int>(std::floor(sum / 6.0 + 0.5))) << "frame " << f;
            const double l = (x[0] + c * x[2] + c * x[4]) / (1 + 2 * c);
            const double r = (x[1] + c * x[2] + c * x[5]) / (1 + 2 * c);
            ASSERT_EQ(s[f * 2], static_cast<int>(std::floor(l + 0.5))) << "frame " << f;
            ASSERT_EQ(s[f * 2 + 1], static_cast<int>(std::floor(r + 0.5))) << "frame " << f;
        }
    }
}

TEST(PcmConversion, FastPathsMatchTheGeneralArithmetic) {
    // The same values in a container the fast path takes and in a wider one that only the general
    // path takes, the extra low bytes zero: the output must be the same. 16-bit samples go
    // through the integer paths and, when resampled, to and from the planes in one pass; 24-bit
    // ones to 16 bits through the integer narrowing.
    const auto widened = [](std::span<const uint8_t> samples, std::size_t bytes) {
        std::vector<uint8_t> wide;
        for (std::size_t i = 0; i < samples.size(); i += bytes) {
            wide.push_back(0);
            wide.insert(wide.end(), samples.begin() + static_cast<std::ptrdiff_t>(i),
                        samples.begin() + static_cast<std::ptrdiff_t>(i + bytes));
        }
        return wide;
    };
    const auto s16 = test::NoiseBytes(4 * 20000);
    const auto s24 = test::NoiseBytes(6 * 20000, 2);
    struct Case {
        uint16_t bits;     // of the fast path's source; the general one's has 8 more
        uint16_t channels; // of the source
        std::vector<uint8_t> destination;
    };
    // The first three cases keep the rate and test mixing and narrowing alone; the other four also
    // resample, up and down.
    const Case cases[] = {
        {16, 2, PcmRecord(44100, 1, 16)}, {16, 2, PcmRecord(44100, 2, 8)},
        {24, 2, PcmRecord(44100, 2, 16)}, {16, 2, PcmRecord(48000, 2, 16)},
        {16, 2, PcmRecord(22050, 1, 16)}, {16, 1, PcmRecord(48000, 2, 16)},
        {16, 1, PcmRecord(8000, 1, 16)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const Case& c = cases[i];
        const auto& samples = c.bits == 16 ? s16 : s24;
        const auto fast =
            PcmDriver().OpenConversion(PcmRecord(44100, c.channels, c.bits), c.destination);
        const auto general = PcmDriver().OpenConversion(
            PcmRecord(44100, c.channels, static_cast<uint16_t>(c.bits + 8)), c.destination);
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(general, nullptr);
        const auto out = ConvertAll(*fast, samples, 4096);
        EXPECT_EQ(out, ConvertAll(*general, widened(samples, c.bits / 8u), 4096));
        // Two conversions that both produced nothing would compare equal, so the output must also
        // hold something.
        EXPECT_FALSE(out.empty());
    }
}

TEST(PcmConversion, SmallDestinationsDeliverTheSameBytes) {
    // 30004 bytes are 7501 whole frames of 4 bytes, but 5000 frames of 6 with 4 bytes over. The
    // two middle cases therefore end in a partial frame, which must come out the same however the
    // stream is cut.
    const auto noise = test::NoiseBytes(6 * 5000 + 4);
    struct Case {
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
    };
    const Case cases[] = {
        {PcmRecord(44100, 2, 16), PcmRecord(44100, 1, 16)},
        {PcmRecord(44100, 3, 16), PcmRecord(44100, 2, 8)},
        {PcmRecord(44100, 2, 24), PcmRecord(48000, 2, 16)},
        {PcmRecord(48000, 1, 16), PcmRecord(11025, 2, 8)},
    };
    for (const auto& c : cases) {
        const auto conversion = PcmDriver().OpenConversion(c.source, c.destination);
        ASSERT_NE(conversion, nullptr);
        const auto whole = ConvertAll(*conversion, noise, 1 << 20);
        conversion->Reset();
        // Output goes out in pieces of 100 bytes and input comes in pieces of 1000, which is no
        // multiple of 6, so for 6-byte frames a piece can also end inside a frame.
        const auto small = ConvertAll(*conversion, noise, 100, 1000);
        EXPECT_EQ(small, whole);
        EXPECT_LE(whole.size(), conversion->DestinationBound(noise.size()));
        // Reset forgets a stream left in the middle.
        std::vector<uint8_t> part(64);
        // 600 bytes convert to more than the 64 the buffer holds in all four cases (300 in the
        // first), and the stream is not ended. What is left over must be gone after Reset, or it
        // would show at the start of the next output.
        conversion->Convert(std::span(noise).first(600), part, false);
        conversion->Reset();
        EXPECT_EQ(ConvertAll(*conversion, noise, 4096), whole);
    }
}

TEST(PcmConversion, SizesBoundTheOutputAndNeverOverflow) {
    struct Case {
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
    };
    // The last two cases are the extremes of size: one source byte grows to about 3072 bytes, and
    // 6144 source bytes shrink to about one. Sizes worked out in the wrong order would round to
    // zero or overflow here first.
    const Case cases[] = {
        {PcmRecord(44100, 2, 16), PcmRecord(44100, 2, 16)},
        {PcmRecord(8000, 1, 8), PcmRecord(8000, 2, 16)},
        {PcmRecord(44100, 2, 24), PcmRecord(48000, 1, 16)},
        {PcmRecord(1000, 1, 8), PcmRecord(768000, 2, 16)},
        {PcmRecord(768000, 2, 32), PcmRecord(1000, 1, 8)},
    };
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    for (const auto& c : cases) {
        const auto conversion = PcmDriver().OpenConversion(c.source, c.destination);
        ASSERT_NE(conversion, nullptr);
        const uint32_t block = conversion->SourceBlockBytes();
        EXPECT_EQ(block, ReadWaveFormat(c.source).nBlockAlign);
        for (const uint64_t dst : {uint64_t{1}, uint64_t{4096}, uint64_t{1} << 40}) {
            const uint64_t src = conversion->SourceFor(dst);
            // Even a destination of one byte gets a whole source frame as the answer, so a caller
            // that sizes its reads this way always moves forward.
            EXPECT_GE(src, block);
            EXPECT_EQ(src % block, 0u);
            // The answer of a single frame is a minimum and may not fit: for 44100 Hz stereo at 16
            // bits, a destination of 1 byte still gets 4 source bytes, which make 4 of output.
            // Only a larger answer promises that its output fits.
            if (src > block) {
                EXPECT_LE(conversion->DestinationBound(src), dst);
                EXPECT_GT(conversion->DestinationBound(src + block), 0u);
            }
        }
        // A partial frame counts as a whole one.
        EXPECT_EQ(conversion->DestinationBound(block + 1), conversion->DestinationBound(2 * block));
        // Huge sizes saturate instead of wrapping around.
        EXPECT_GE(conversion->DestinationBound(max), conversion->DestinationBound(max / 2));
        // A product that wrapped around could come out below the bound of a far smaller input, so
        // the bounds must never fall as the size grows.
        EXPECT_GE(conversion->DestinationBound(max / 2), conversion->DestinationBound(1ULL << 40));
        EXPECT_GE(conversion->SourceFor(max), conversion->SourceFor(max / 2));
    }
}

} // namespace
} // namespace sonabrix

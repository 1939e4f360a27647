#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/g711/G711Driver.h"

namespace sonabrix {
namespace {

using test::ConvertAll;
using test::PcmRecord;
using test::Samples;

std::vector<uint8_t> LawRecord(uint16_t tag, uint16_t channels = 1) {
    return PcmRecord(8000, channels, 8, tag);
}

std::vector<uint8_t> Expand(uint16_t tag, std::span<const uint8_t> codes, uint16_t channels = 1) {
    const auto conversion =
        MakeG711Driver()->OpenConversion(LawRecord(tag, channels), PcmRecord(8000, channels, 16));
    EXPECT_NE(conversion, nullptr);
    return conversion ? ConvertAll(*conversion, codes, 4096) : std::vector<uint8_t>{};
}

std::vector<uint8_t> Compress(uint16_t tag, std::span<const uint8_t> pcm, uint16_t channels = 1) {
    const auto conversion =
        MakeG711Driver()->OpenConversion(PcmRecord(8000, channels, 16), LawRecord(tag, channels));
    EXPECT_NE(conversion, nullptr);
    return conversion ? ConvertAll(*conversion, pcm, 4096) : std::vector<uint8_t>{};
}

std::vector<uint8_t> AllCodes() {
    std::vector<uint8_t> codes(256);
    for (std::size_t c = 0; c < codes.size(); ++c) {
        codes[c] = static_cast<uint8_t>(c);
    }
    return codes;
}

std::vector<uint8_t> AllSamples() {
    std::vector<int16_t> samples(65536);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<int>(i) - 32768);
    }
    return test::Int16Bytes(samples);
}

TEST(G711Conversion, ExpandsCodesToTheMiddleOfTheirIntervals) {
    struct Case {
        uint16_t tag;
        std::vector<uint8_t> codes;
        std::vector<uint8_t> pcm;
    };
    const Case cases[] = {
        // The smallest levels, segment starts, the largest.
        {WAVE_FORMAT_ALAW,
         {0xD5, 0x55, 0xD4, 0xC5, 0xFF, 0x80, 0xAA, 0x2A},
         Samples(16, {8, -8, 24, 264, 848, 5504, 32256, -32256})},
        // u-law has a positive (0xFF) and a negative (0x7F) zero.
        {WAVE_FORMAT_MULAW,
         {0xFF, 0x7F, 0xFE, 0x7E, 0xF0, 0xEF, 0x8F, 0x80, 0x00},
         Samples(16, {0, 0, 8, -8, 120, 132, 16764, 32124, -32124})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(Expand(c.tag, c.codes), c.pcm);
        // Inverting the sign bit mirrors every level.
        const auto levels = test::ToInt16(Expand(c.tag, AllCodes()));
        for (std::size_t code = 0; code < 128; ++code) {
            EXPECT_EQ(levels[code], -levels[code | 0x80]) << code;
        }
    }
}

TEST(G711Conversion, CompressesAtTheDecisionValuesOfG711) {
    struct Case {
        uint16_t tag;
        std::vector<uint8_t> pcm;
        std::vector<uint8_t> codes;
    };
    // A negative sample is taken as its ones' complement: -1 is the magnitude 0 and -16 the
    // magnitude 15, so the intervals of the two signs mirror each other around -1/2.
    const Case cases[] = {
        {WAVE_FORMAT_ALAW,
         Samples(16, {0, 15, 16, 31, 32, 255, 256, 511, 512, 2047, 2048, 4095, 4096, 32767}),
         {0xD5, 0xD5, 0xD4, 0xD4, 0xD7, 0xDA, 0xC5, 0xCA, 0xF5, 0xEA, 0x95, 0x9A, 0x85, 0xAA}},
        {WAVE_FORMAT_ALAW,
         Samples(16, {-1, -16, -17, -512, -513, -32768}),
         {0x55, 0x55, 0x54, 0x4A, 0x75, 0x2A}},
        // u-law's steps start half a step from zero: 0..3 is 0, 4..11 is 8.
        {WAVE_FORMAT_MULAW,
         Samples(16, {0, 3, 4, 11, 12, 123, 124, 379, 380, 16251, 16252, 32767}),
         {0xFF, 0xFF, 0xFE, 0xFE, 0xFD, 0xF0, 0xEF, 0xE0, 0xDF, 0x90, 0x8F, 0x80}},
        {WAVE_FORMAT_MULAW,
         Samples(16, {-1, -4, -5, -12, -13, -125, -16252, -16253, -32768}),
         {0x7F, 0x7F, 0x7E, 0x7E, 0x7D, 0x6F, 0x10, 0x0F, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << ", " << c.codes.size() << " codes");
        EXPECT_EQ(Compress(c.tag, c.pcm), c.codes);
    }
}

// Every level is the compression of itself, so each code survives a decode and encode; only
// u-law's negative zero comes back as the positive one (0x7F as 0xFF).
TEST(G711Conversion, EveryCodeComesBackThroughPcm) {
    for (const uint16_t tag : {WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
        SCOPED_TRACE(tag);
        auto expected = AllCodes();
        if (tag == WAVE_FORMAT_MULAW) {
            expected[0x7F] = 0xFF;
        }
        EXPECT_EQ(Compress(tag, Expand(tag, AllCodes())), expected);
    }
}

// The level a sample is coded as never moves down when the sample moves up, and is one of the
// two levels around the sample: no level lies between the two.
TEST(G711Conversion, EverySampleGetsOneOfTheTwoLevelsAroundIt) {
    for (const uint16_t tag : {WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
        SCOPED_TRACE(tag);
        auto levels = test::ToInt16(Expand(tag, AllCodes()));
        std::sort(levels.begin(), levels.end());
        const auto coded = test::ToInt16(Expand(tag, Compress(tag, AllSamples())));
        ASSERT_EQ(coded.size(), 65536u);
        for (std::size_t i = 0; i < coded.size(); ++i) {
            const int x = static_cast<int>(i) - 32768;
            const int level = coded[i];
            const auto above = std::upper_bound(levels.begin(), levels.end(), std::min(x, level));
            ASSERT_TRUE(above == levels.end() || *above >= std::max(x, level))
                << x << " coded as " << level;
            if (i > 0) {
                ASSERT_GE(level, coded[i - 1]) << x;
            }
        }
    }
}

TEST(G711Conversion, CutLastFramesAreCompletedWithSilence) {
    // A-law has no zero: its quietest code, 0xD5, is +8.
    EXPECT_EQ(Expand(WAVE_FORMAT_ALAW, std::vector<uint8_t>{0xD4, 0x54, 0xAA}, 2),
              Samples(16, {24, -24, 32256, 8}));
    EXPECT_EQ(Expand(WAVE_FORMAT_MULAW, std::vector<uint8_t>{0xFE, 0x7E, 0x80}, 2),
              Samples(16, {8, -8, 32124, 0}));
    // A cut sample keeps the bytes it has: 0x10 alone is 16.
    EXPECT_EQ(Compress(WAVE_FORMAT_MULAW, Samples(8, {4, 0, 0xFB, 0xFF, 0x10}), 2),
              (std::vector<uint8_t>{0xFE, 0x7E, 0xFD, 0xFF}));
}

TEST(G711Conversion, SmallDestinationsDeliverTheSameBytes) {
    const auto noise = test::NoiseBytes(4 * 5000 + 3);
    for (const uint16_t tag : {WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW}) {
        for (const bool expand : {true, false}) {
            SCOPED_TRACE(testing::Message() << tag << (expand ? " expand" : " compress"));
            const auto pcm = PcmRecord(8000, 2, 16);
            const auto law = LawRecord(tag, 2);
            const auto conversion = expand ? MakeG711Driver()->OpenConversion(law, pcm)
                                           : MakeG711Driver()->OpenConversion(pcm, law);
            ASSERT_NE(conversion, nullptr);
            EXPECT_EQ(conversion->SourceBlockBytes(), expand ? 2u : 4u);
            const auto whole = ConvertAll(*conversion, noise, 1 << 20);
            EXPECT_EQ(ConvertAll(*conversion, noise, 7, 1000), whole);
            EXPECT_EQ(whole.size(), conversion->DestinationBound(noise.size()));
            EXPECT_EQ(conversion->SourceFor(4000 + 3), expand ? 2000u : 8004u);
            EXPECT_EQ(conversion->SourceFor(1), conversion->SourceBlockBytes());
            const uint64_t max = std::numeric_limits<uint64_t>::max();
            EXPECT_EQ(conversion->DestinationBound(max), expand ? max : (max / 4 + 1) * 2);
            EXPECT_GE(conversion->SourceFor(max), conversion->SourceFor(max / 2));
        }
    }
}

} // namespace
} // namespace sonabrix

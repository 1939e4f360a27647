/*
 * Checks that raw little-endian sample bytes become typed samples with the right scale, rounding
 * and limits. Bytes builds the stored form from plain numbers, and Converted runs ConvertSamples
 * on it into a vector of the wanted type, so that a test states just input values and expected
 * output. Integer and floating-point input are tested apart, as they follow different rules for
 * bits that do not fit.
 */
#include "engine/SampleConversion.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace sonabrix {
namespace {

// Little-endian bytes of `width` from each value's low bytes.
std::vector<uint8_t> Bytes(std::initializer_list<uint64_t> values, std::size_t width) {
    // The lowest byte goes first whatever the host's byte order: 0x800000 at width 3 gives 00 00
    // 80.
    std::vector<uint8_t> out;
    for (uint64_t v : values) {
        for (std::size_t i = 0; i < width; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    return out;
}

template <typename T> std::vector<T> Converted(StoredSamples form, std::span<const uint8_t> b) {
    // The output must be sized beforehand, one element per stored sample: 12 bytes of S24 make 4.
    // T alone selects the destination type.
    std::vector<T> out(b.size() / StoredWidth(form));
    ConvertSamples(form, b, std::span(out));
    return out;
}

TEST(SampleConversion, IntegersAreLeftJustifiedToEachWidth) {
    // The most negative, -1, 0 and the largest sample of each stored width.
    const auto u8 = Bytes({0x00, 0x7F, 0x80, 0xFF}, 1);
    const auto s16 = Bytes({0x8000, 0xFFFF, 0, 0x7FFF}, 2);
    const auto s24 = Bytes({0x800000, 0xFFFFFF, 0, 0x7FFFFF}, 3);
    const auto s32 = Bytes({0x80000000, 0xFFFFFFFF, 0, 0x7FFFFFFF}, 4);
    // U8 is offset binary with 0x80 as silence: 0x7F is -1, and shifted left by 8 it becomes -256;
    // 0xFF is 127 * 256 = 32512.
    EXPECT_EQ(Converted<int16_t>(StoredSamples::U8, u8),
              (std::vector<int16_t>{-32768, -256, 0, 32512}));
    EXPECT_EQ(Converted<int32_t>(StoredSamples::S16, s16),
              (std::vector<int32_t>{INT32_MIN, -65536, 0, 0x7FFF0000}));
    // Narrowing integers here drops the low bits without rounding: 24-bit -1 stays -1, and
    // 0x7FFFFF gives 32767, where rounding up would leave the range.
    EXPECT_EQ(Converted<int16_t>(StoredSamples::S24, s24),
              (std::vector<int16_t>{-32768, -1, 0, 32767}));
    EXPECT_EQ(Converted<int32_t>(StoredSamples::S24, s24),
              (std::vector<int32_t>{INT32_MIN, -256, 0, 0x7FFFFF00}));
    EXPECT_EQ(Converted<int16_t>(StoredSamples::S32, s32),
              (std::vector<int16_t>{-32768, -1, 0, 32767}));
    EXPECT_EQ(Converted<double>(StoredSamples::S24, s24),
              (std::vector<double>{-1.0, -1.0 / 8388608, 0.0, 8388607.0 / 8388608}));
    EXPECT_EQ(Converted<float>(StoredSamples::U8, u8),
              (std::vector<float>{-1.0f, -1.0f / 128, 0.0f, 127.0f / 128}));
    // Double is used because a float's 24-bit significand cannot hold 2147483647 / 2147483648
    // exactly.
    EXPECT_EQ(Converted<double>(StoredSamples::S32, s32),
              (std::vector<double>{-1.0, -1.0 / 2147483648.0, 0.0, 2147483647.0 / 2147483648.0}));
}

TEST(SampleConversion, FloatsScaleToIntegersRoundedAndHeldToTheirRange) {
    const std::vector<float> values{
        -1.5f,        -1.0f,        -0.5f, 0.0f, 0.25f,
        1.0f / 65536, 1.5f / 65536, 1.0f,  2.0f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<uint8_t> f32;
    std::vector<uint8_t> f64;
    for (float v : values) {
        const auto a = Bytes({std::bit_cast<uint32_t>(v)}, 4);
        // Widening a float to double is exact, so both stored forms can share the expected values.
        const auto b = Bytes({std::bit_cast<uint64_t>(double(v))}, 8);
        f32.insert(f32.end(), a.begin(), a.end());
        f64.insert(f64.end(), b.begin(), b.end());
    }
    // The scale is 32768: 1/65536 becomes 0.5 and goes to 0, 1.5/65536 becomes 0.75 and goes to 1.
    // Full scale 1.0 would be 32768 and is held to 32767; NaN becomes 0.
    const std::vector<int16_t> shorts{-32768, -32768, -16384, 0, 8192, 0, 1, 32767, 32767, 0};
    EXPECT_EQ(Converted<int16_t>(StoredSamples::F32, f32), shorts);
    EXPECT_EQ(Converted<int16_t>(StoredSamples::F64, f64), shorts);
    EXPECT_EQ(Converted<int32_t>(StoredSamples::F32, f32),
              (std::vector<int32_t>{INT32_MIN, INT32_MIN, -1073741824, 0, 536870912, 32768, 49152,
                                    INT32_MAX, INT32_MAX, 0}));
    // Floating point to floating point keeps the values as they are, beyond [-1, 1] too.
    const auto doubles = Converted<double>(StoredSamples::F32, f32);
    // The last value, the NaN, is left out because it compares unequal even to itself.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_EQ(doubles[i], double(values[i]));
    }
    EXPECT_TRUE(std::isnan(doubles.back()));
    EXPECT_EQ(Converted<float>(StoredSamples::F64, f64)[8], 2.0f);
}

TEST(SampleConversion, FormsByBitsAndWidth) {
    EXPECT_EQ(StoredForm(8, false), StoredSamples::U8);
    EXPECT_EQ(StoredForm(24, false), StoredSamples::S24);
    EXPECT_EQ(StoredForm(64, true), StoredSamples::F64);
    EXPECT_EQ(StoredForm(12, false), std::nullopt);
    EXPECT_EQ(StoredForm(16, true), std::nullopt);
    EXPECT_EQ(StoredWidth(StoredSamples::S24), 3u);
    EXPECT_EQ(StoredWidth(StoredSamples::F64), 8u);
}

} // namespace
} // namespace sonabrix

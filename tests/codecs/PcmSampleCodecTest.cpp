#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "PcmTestKit.h"
#include "codecs/pcm/SampleCodec.h"

namespace sonabrix {
namespace {

// floor(x x 32768 + 1/2) clipped, in double, where the product and the sum are exact.
int16_t Nearest16(float x) {
    const double y = std::floor(static_cast<double>(x) * 32768.0 + 0.5);
    return static_cast<int16_t>(std::min(std::max(y, -32768.0), 32767.0));
}

// Values around every kind of boundary: halves between steps and the floats next to them, the
// clipping bounds, and values far outside them. Enough of them for the eight-frame steps and a
// shorter tail.
std::vector<float> EdgeValues() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            1e-30f,
                            -1e-30f,
                            2.0f,
                            -2.0f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const float step : {0.0f, 1.0f, 2.0f, 7.0f, 255.0f, 32766.0f, 32767.0f, 32768.0f}) {
        for (const float sign : {1.0f, -1.0f}) {
            for (const float offset : {0.0f, 0.25f, 0.5f, 0.75f}) {
                const float x = sign * (step + offset) / 32768.0f;
                v.insert(v.end(), {x, std::nextafter(x, 2.0f), std::nextafter(x, -2.0f)});
            }
        }
    }
    return v;
}

TEST(PcmSampleCodec, EncodesTheNearestStepHalvesUpClipped) {
    const auto values = EdgeValues();
    ASSERT_NE(values.size() % 8, 0u);
    const auto reversed = std::vector<float>(values.rbegin(), values.rend());
    std::vector<uint8_t> mono(2 * values.size());
    std::vector<uint8_t> stereo(4 * values.size());
    std::vector<uint8_t> copied(4 * values.size());
    EncodeFrames16(values, {}, mono);
    EncodeFrames16(values, reversed, stereo);
    EncodeFrames16(values, values, copied);
    const auto m = test::ToInt16(mono);
    const auto s = test::ToInt16(stereo);
    const auto c = test::ToInt16(copied);
    for (std::size_t f = 0; f < values.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f << ": " << values[f]);
        EXPECT_EQ(m[f], Nearest16(values[f]));
        EXPECT_EQ(s[2 * f], Nearest16(values[f]));
        EXPECT_EQ(s[2 * f + 1], Nearest16(reversed[f]));
        EXPECT_EQ(c[2 * f], m[f]);
        EXPECT_EQ(c[2 * f + 1], m[f]);
    }
}

TEST(PcmSampleCodec, DecodesEvery16BitValueToPlanes) {
    // Every value once in each channel, the second channel running the other way; one frame
    // more than whole steps.
    std::vector<int16_t> values;
    for (int32_t v = -32768; v <= 32767; ++v) {
        values.push_back(static_cast<int16_t>(v));
    }
    values.push_back(5);
    const auto append = [](std::vector<uint8_t>& bytes, int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        bytes.insert(bytes.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)});
    };
    std::vector<uint8_t> mono;
    std::vector<uint8_t> stereo;
    for (std::size_t f = 0; f < values.size(); ++f) {
        append(mono, values[f]);
        append(stereo, values[f]);
        append(stereo, values[values.size() - 1 - f]);
    }
    const std::size_t frames = values.size();
    std::vector<float> only(frames);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    std::vector<float> means(frames);
    DecodeFrames16(mono, only, {});
    DecodeFrames16(stereo, left, right);
    DecodeMeans16(stereo, means);
    for (std::size_t f = 0; f < frames; ++f) {
        const double a = values[f] / 32768.0;
        const double b = values[frames - 1 - f] / 32768.0;
        ASSERT_EQ(only[f], static_cast<float>(a)) << "frame " << f;
        ASSERT_EQ(left[f], static_cast<float>(a)) << "frame " << f;
        ASSERT_EQ(right[f], static_cast<float>(b)) << "frame " << f;
        ASSERT_EQ(means[f], static_cast<float>((a + b) / 2)) << "frame " << f;
    }
}

TEST(PcmSampleCodec, Narrows24BitsToTheNearest16BitStep) {
    // Every high 16 bits under the low bytes that decide the rounding: the largest below half a
    // step, the half, and the extremes.
    std::vector<int32_t> samples;
    for (int32_t high = -32768; high <= 32767; ++high) {
        for (const int32_t low : {0x00, 0x7F, 0x80, 0xFF}) {
            samples.push_back(high * 256 + low);
        }
    }
    samples.push_back(-3); // a tail after the whole steps
    std::vector<uint8_t> src;
    for (const int32_t s : samples) {
        const auto u = static_cast<uint32_t>(s);
        src.insert(src.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                               static_cast<uint8_t>(u >> 16)});
    }
    std::vector<uint8_t> dst(2 * samples.size());
    Narrow24To16(src, dst);
    const auto out = test::ToInt16(dst);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double y = std::floor(samples[i] / 256.0 + 0.5);
        ASSERT_EQ(out[i], static_cast<int16_t>(std::min(y, 32767.0))) << "sample " << samples[i];
    }
}

} // namespace
} // namespace sonabrix

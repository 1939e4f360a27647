#include "codecs/msadpcm/MsAdpcmDecoding.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "MsAdpcmTestKit.h"
#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/msadpcm/MsAdpcmDecodeLanes.h"
#include "codecs/msadpcm/MsAdpcmDriver.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"

namespace sonabrix {
namespace {

using test::AdpcmRecord;
using test::S16;

std::unique_ptr<AcmConversion> Decoder(const std::vector<uint8_t>& record) {
    const auto w = ReadWaveFormat(record);
    return MakeMsAdpcmDriver()->OpenConversion(record, Pcm16Record(w.nSamplesPerSec, w.nChannels));
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A block's header: per channel the predictor, then the steps, the newer and the older samples.
std::vector<uint8_t> Header(std::initializer_list<uint8_t> predictors,
                            std::initializer_list<int32_t> deltas,
                            std::initializer_list<int32_t> sample1s,
                            std::initializer_list<int32_t> sample2s) {
    return Concat({std::vector<uint8_t>(predictors), S16(deltas), S16(sample1s), S16(sample2s)});
}

// Worked by hand: predictor = (sample1 x c1 + sample2 x c2) / 256 toward zero, plus the signed
// nibble x step, clamped; step = max(16, step x factor / 256).
TEST(MsAdpcmDecoding, DecodesBlocksByThePublishedAlgorithm) {
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        std::vector<uint8_t> block;
        std::vector<uint8_t> pcm;
    };
    const test::Pairs eighthPair = {{256, 0}, {512, -256}, {0, 0},      {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}, {128, 0}};
    const Case cases[] = {
        // Codes 1, -1, 7, -8, 0, 4 with the previous sample as prediction: the step stays at
        // 16, grows to 38 (x 614) and 114 (x 768), then falls to 102 (x 230).
        {"mono, high nibble first", AdpcmRecord(8000, 1, 10, 8),
         Concat({Header({0}, {16}, {100}, {50}), {0x1F, 0x78, 0x04}}),
         S16({50, 100, 116, 100, 212, -92, -92, 316})},
        // (-3 x 192 + -1 x 64) / 256 = -2.5 gives -2, not the -3 of a shift; then
        // (-2 x 192 - 3 x 64) / 256 = -2.25 gives -2.
        {"division toward zero", AdpcmRecord(8000, 1, 8, 4),
         Concat({Header({3}, {16}, {-3}, {-1}), {0x00}}), S16({-1, -3, -2, -2})},
        {"clamped at both ends", AdpcmRecord(8000, 1, 8, 4),
         Concat({Header({1}, {32767}, {32000}, {0}), {0x08}}), S16({0, 32000, 32767, -32768})},
        // A step read as negative adapts to the smallest step.
        {"negative step", AdpcmRecord(8000, 1, 8, 4),
         Concat({Header({0}, {-16}, {1000}, {0}), {0x11}}), S16({0, 1000, 984, 1000})},
        // Left: previous sample plus 1 x 16; right: pair {0, 0} predicts 0, plus 2 x 32.
        {"stereo, left in the high nibble", AdpcmRecord(8000, 2, 16, 4),
         Concat({Header({0, 2}, {16, 32}, {10, -10}, {5, -5}), {0x12, 0xF0}}),
         S16({5, -5, 10, -10, 26, 64, 10, 0})},
        {"a pair of the record's own", AdpcmRecord(8000, 1, 8, 4, eighthPair),
         Concat({Header({7}, {16}, {100}, {0}), {0x00}}), S16({0, 100, 50, 25})},
        {"predictor past the pairs: silence", AdpcmRecord(8000, 1, 8, 4),
         Concat({Header({7}, {16}, {100}, {50}), {0x77}}), S16({0, 0, 0, 0})},
        {"one channel past the pairs", AdpcmRecord(8000, 2, 15, 3),
         Concat({Header({0, 200}, {16, 16}, {10, 10}, {5, 5}), {0x11}}), S16({5, 0, 10, 0, 26, 0})},
        // Codes beyond wSamplesPerBlock are not decoded.
        {"fewer samples than the block holds", AdpcmRecord(8000, 1, 10, 3),
         Concat({Header({0}, {16}, {100}, {50}), {0x1F, 0x78, 0x04}}), S16({50, 100, 116})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoder = Decoder(c.record);
        ASSERT_NE(decoder, nullptr);
        std::vector<uint8_t> out(c.pcm.size() + 8);
        const Transfer t = decoder->Convert(c.block, out, false);
        EXPECT_EQ(t.consumed, c.block.size());
        ASSERT_EQ(t.produced, c.pcm.size());
        out.resize(t.produced);
        EXPECT_EQ(out, c.pcm);
    }
}

// A stream of -8 codes from the largest step drives the step to its bound and the samples to
// the bottom of the range, without overflowing.
TEST(MsAdpcmDecoding, AStepThatKeepsGrowingStaysBounded) {
    const auto record = AdpcmRecord(8000, 1, 2048, 4084, {{512, -256}});
    const auto block = Concat({Header({0}, {32767}, {0}, {0}), std::vector<uint8_t>(2041, 0x88)});
    std::vector<uint8_t> out(4084 * 2);
    ASSERT_EQ(Decoder(record)->Convert(block, out, false).produced, out.size());
    const auto samples = test::ToInt16(out);
    EXPECT_EQ(samples[2], -32768);
    EXPECT_EQ(samples.back(), -32768);
}

std::vector<uint8_t> NoiseBlocks(std::size_t count, std::size_t blockAlign, uint16_t channels) {
    std::vector<uint8_t> data;
    for (std::size_t b = 0; b < count; ++b) {
        auto block = test::NoiseBytes(blockAlign, static_cast<uint32_t>(b + 1));
        // Valid predictors and modest steps, so that the samples are not all clamped.
        for (std::size_t c = 0; c < channels; ++c) {
            block[c] %= 7;
            block[channels + 2 * c + 1] &= 0x03;
        }
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}

// A last block cut short decodes as far as its bytes go: the frames its header and whole code
// bytes hold, the same as the start of the whole block; a cut inside the header gives nothing.
TEST(MsAdpcmDecoding, DecodesACutLastBlockAsFarAsItGoes) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        const std::size_t blockAlign = 256u * channels;
        const auto record = AdpcmRecord(8000, channels, static_cast<uint16_t>(blockAlign), 500);
        const auto data = NoiseBlocks(2, blockAlign, channels);
        const auto decoder = Decoder(record);
        std::vector<uint8_t> whole(2 * 500 * 2u * channels);
        ASSERT_EQ(decoder->Convert(data, whole, true).produced, whole.size());
        const std::size_t header = 7u * channels;
        for (const std::size_t tail :
             {std::size_t{1}, header - 1, header, header + 1, header + 9, blockAlign - 1}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << tail << " bytes");
            const std::size_t frames = tail < header ? 0 : 2 + (tail - header) * 2 / channels;
            const auto src = std::span(data).first(blockAlign + tail);
            EXPECT_EQ(decoder->DestinationBound(src.size()), (500 + frames) * 2u * channels);
            const auto out = test::ConvertAll(*decoder, src, 4096);
            ASSERT_EQ(out.size(), (500 + frames) * 2u * channels);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
        }
    }
}

// The ADPCM fields after an extensible record's own are read as a plain record's.
TEST(MsAdpcmDecoding, DecodesTheExtensibleRecordAsThePlainOne) {
    const auto data = NoiseBlocks(4, 2048, 2);
    const auto plain = test::ConvertAll(*Decoder(AdpcmRecord(44100, 2, 2048, 2036)), data, 1 << 16);
    ASSERT_EQ(plain.size(), 4 * 2036 * 4u);
    EXPECT_EQ(
        test::ConvertAll(*Decoder(test::ExtensibleAdpcm(44100, 2, 2048, 2036, 2)), data, 1 << 16),
        plain);
}

// The stream hands blocks in pieces of any size and destination buffers of a block or more;
// the output is the one-call output, and the end drains what did not fit.
TEST(MsAdpcmDecoding, StreamPiecesDoNotChangeTheOutput) {
    const auto record = AdpcmRecord(22050, 2, 1024, 1012);
    auto data = NoiseBlocks(9, 1024, 2);
    data.resize(data.size() - 500);
    const auto decoder = Decoder(record);
    const auto whole = test::ConvertAll(*decoder, data, 1 << 20);
    EXPECT_EQ(whole.size(), (8 * 1012 + 2 + (524 - 14)) * 4u);
    for (const auto& [dst, src] : {std::pair<std::size_t, std::size_t>{4048, 1024},
                                   {4048 + 100, 3000},
                                   {3 * 4048, 7 * 1024}}) {
        SCOPED_TRACE(testing::Message() << "dst " << dst << ", src " << src);
        EXPECT_EQ(test::ConvertAll(*decoder, data, dst, src), whole);
    }
}

TEST(MsAdpcmDecoding, TakesWholeBlocksMidStreamAndSizesInBlocks) {
    const auto decoder = Decoder(AdpcmRecord(8000, 1, 256, 500));
    EXPECT_EQ(decoder->SourceBlockBytes(), 256u);
    const auto data = NoiseBlocks(3, 256, 1);
    std::vector<uint8_t> out(3000);
    // Mid-stream the part of a block is left for the caller to carry.
    const Transfer t = decoder->Convert(std::span(data).first(600), out, false);
    EXPECT_EQ(t.consumed, 512u);
    EXPECT_EQ(t.produced, 2000u);
    // Room for one block's output takes one block.
    EXPECT_EQ(decoder->Convert(data, std::span(out).first(1999), false).produced, 1000u);
    EXPECT_EQ(decoder->Convert({}, out, true).produced, 0u);

    EXPECT_EQ(decoder->DestinationBound(768), 3000u);
    EXPECT_EQ(decoder->DestinationBound(256 + 6), 1000u);
    EXPECT_EQ(decoder->DestinationBound(256 + 7), 1004u);
    EXPECT_EQ(decoder->SourceFor(999), 256u);
    EXPECT_EQ(decoder->SourceFor(3000), 768u);
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(decoder->DestinationBound(max), max);
    EXPECT_EQ(decoder->SourceFor(max), max / 1000 * 256);
}

// Random blocks whose headers mix valid predictors with ones past the pairs, steps of either
// sign up to the largest with modest ones, and both samples at -32768 under `widePair`, the pair
// whose sums then leave 32 bits.
std::vector<uint8_t> MixedBlocks(std::size_t count, std::size_t blockAlign, uint16_t channels,
                                 std::size_t pairs, uint8_t widePair) {
    auto data = test::NoiseBytes(count * blockAlign, 11);
    std::mt19937 rng(5);
    for (std::size_t b = 0; b < count; ++b) {
        const auto block = std::span(data).subspan(b * blockAlign, blockAlign);
        for (std::size_t c = 0; c < channels; ++c) {
            const auto put = [&](std::size_t at, int32_t v) {
                const auto bytes = test::Le16(v);
                std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<long>(at));
            };
            const uint32_t kind = rng() % 8;
            block[c] = static_cast<uint8_t>(rng() % pairs);
            if (kind == 0) {
                block[c] = static_cast<uint8_t>(pairs + rng() % 3);
            } else if (kind == 1) {
                block[c] = widePair;
                put(3 * channels + 2 * c, -32768);
                put(5 * channels + 2 * c, -32768);
            } else if (kind < 5) {
                put(channels + 2 * c, static_cast<int32_t>(rng() % 1024));
            }
        }
    }
    return data;
}

// The lane build under test, and how often the decoder handed it blocks.
msadpcm::LaneDecoder laneBuild = nullptr;
std::size_t laneRuns = 0;

void CountedLanes(std::span<const msadpcm::LaneGroup> groups, std::size_t channels,
                  std::size_t frames) {
    ++laneRuns;
    laneBuild(groups, channels, frames);
}

// Whole blocks decoded side by side give the one-block decoder's bytes in every build of the
// lanes: long random streams in blocks of odd sizes, of fewer samples than they hold and of
// none past the header's, with a cut last block, taken a block or more at a time, so that
// groups run full and part-filled.
TEST(MsAdpcmDecoding, EveryBuildOfTheLanesGivesTheOneBlockBytes) {
    std::vector<msadpcm::LaneDecoder> builds = {msadpcm::PortableLaneDecoder()};
    if (msadpcm::Avx2LaneDecoder() != nullptr) {
        builds.push_back(msadpcm::Avx2LaneDecoder());
    }
    const test::Pairs pairs = {{256, 0},       {512, -256},     {0, 0},          {192, 64},
                               {240, 0},       {460, -208},     {392, -232},     {-32768, -32768},
                               {32767, 32767}, {32767, -32768}, {-32768, 32767}, {-1, -1}};
    constexpr uint8_t kWidePair = 7;
    struct Case {
        uint16_t channels;
        uint16_t blockAlign;
        uint32_t samplesPerBlock;
    };
    const Case cases[] = {{2, 2048, 2036}, {1, 256, 500}, {2, 45, 33}, {1, 37, 62},
                          {2, 1024, 1000}, {1, 64, 50},   {2, 14, 2},  {1, 8, 3}};
    constexpr std::size_t kBlocks = 61;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, block align " << c.blockAlign
                                        << ", " << c.samplesPerBlock << " samples");
        const auto format = msadpcm::ReadMsAdpcmFormat(
            AdpcmRecord(44100, c.channels, c.blockAlign, c.samplesPerBlock, pairs));
        ASSERT_TRUE(format.has_value());
        auto data = MixedBlocks(kBlocks + 1, c.blockAlign, c.channels, pairs.size(), kWidePair);
        data.resize(kBlocks * c.blockAlign +
                    static_cast<std::size_t>(std::min(c.blockAlign - 1, c.blockAlign / 2 + 5)));
        msadpcm::MsAdpcmDecoding oneByOne(*format, nullptr);
        const auto expected = test::ConvertAll(oneByOne, data, 1 << 20);
        const std::size_t pcmBlock = 2u * c.channels * c.samplesPerBlock;
        ASSERT_GE(expected.size(), kBlocks * pcmBlock);
        for (const auto build : builds) {
            laneBuild = build;
            for (const std::size_t blocks : {std::size_t{1}, std::size_t{3}, std::size_t{5},
                                             std::size_t{13}, std::size_t{64}}) {
                SCOPED_TRACE(testing::Message() << blocks << " blocks at a time");
                msadpcm::MsAdpcmDecoding lanes(*format, &CountedLanes);
                laneRuns = 0;
                EXPECT_EQ(test::ConvertAll(lanes, data, blocks * pcmBlock), expected);
                EXPECT_GT(laneRuns, 0u);
            }
        }
    }
}

} // namespace
} // namespace sonabrix

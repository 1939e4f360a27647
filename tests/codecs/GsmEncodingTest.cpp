#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/gsm/GsmDriver.h"
#include "codecs/gsm/GsmFormat.h"

namespace sonabrix {
namespace {

using test::ConvertAll;

std::unique_ptr<AcmConversion> Encoder() {
    return MakeGsmDriver()->OpenConversion(Pcm16Record(8000, 1), GsmRecord(8000));
}

std::unique_ptr<AcmConversion> Decoder() {
    return MakeGsmDriver()->OpenConversion(GsmRecord(8000), Pcm16Record(8000, 1));
}

// A voiced, speech-like signal at 8000 Hz: a 140 Hz pulse train's harmonics under two formants,
// with a little noise.
std::vector<int16_t> Voiced(std::size_t samples) {
    std::vector<int16_t> out(samples);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 100);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / 8000;
        double v = 0;
        for (int h = 1; h * 140 < 3500; ++h) {
            const double f = h * 140.0;
            const double formants = std::exp(-std::pow((f - 700) / 300, 2)) +
                                    0.5 * std::exp(-std::pow((f - 1800) / 400, 2));
            v += 6000 * formants * std::sin(2 * std::numbers::pi * f * t);
        }
        out[i] = static_cast<int16_t>(std::lround(v + noise(rng)));
    }
    return out;
}

double SnrDb(std::span<const int16_t> reference, std::span<const int16_t> test) {
    double signal = 0;
    double error = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double r = reference[i];
        signal += r * r;
        error += (r - test[i]) * (r - test[i]);
    }
    return 10 * std::log10(signal / error);
}

// The codes decode back to the signal, sample for sample in time: each block holds the next 320
// samples in two frames, the decoder's output aligned with the encoder's input.
TEST(GsmEncoding, EncodesBlocksThatDecodeBackToTheSignal) {
    const auto input = Voiced(320 * 50);
    const auto encoded = ConvertAll(*Encoder(), test::Int16Bytes(input), 4096);
    ASSERT_EQ(encoded.size(), 50u * 65);
    const auto decoded = test::ToInt16(ConvertAll(*Decoder(), encoded, 4096));
    ASSERT_EQ(decoded.size(), input.size());
    EXPECT_GT(SnrDb(input, decoded), 10.0);
}

// The last, short block (a cut sample included) is completed with silence: its code is the code
// of the same input followed by zero samples.
TEST(GsmEncoding, PadsTheLastBlockWithSilence) {
    auto input = test::Int16Bytes(Voiced(320 * 2 + 100));
    input.push_back(0x7F);
    const auto encoded = ConvertAll(*Encoder(), input, 1 << 16);
    ASSERT_EQ(encoded.size(), 3u * 65);
    input.resize(3 * 640, 0);
    EXPECT_EQ(ConvertAll(*Encoder(), input, 1 << 16), encoded);
}

// The same input gives the same bytes whatever the pieces: destination pieces smaller than a
// block, source pieces of odd sizes.
TEST(GsmEncoding, StreamPiecesDoNotChangeTheOutput) {
    const auto input = test::NoiseBytes(640 * 30 + 77, 3);
    const auto whole = Encoder();
    const auto expected = ConvertAll(*whole, input, 1 << 16);
    ASSERT_EQ(expected.size(), 31u * 65);
    EXPECT_EQ(whole->DestinationBound(input.size()), expected.size());
    for (const auto& [dstPiece, srcPiece] :
         {std::pair<std::size_t, std::size_t>{7, 3000}, {65, 1}, {1000, 5000}, {64, 641}}) {
        SCOPED_TRACE(testing::Message() << dstPiece << "-byte destination pieces");
        EXPECT_EQ(ConvertAll(*Encoder(), input, dstPiece, srcPiece), expected);
    }
}

// The encoder's filters and long-term predictor carry over from block to block; a reset starts
// afresh.
TEST(GsmEncoding, CarriesItsStateFromBlockToBlockUntilAReset) {
    const auto first = test::Int16Bytes(Voiced(320 * 10));
    const auto second = test::NoiseBytes(640 * 10, 8);
    const auto alone = ConvertAll(*Encoder(), second, 4096);
    auto both = first;
    both.insert(both.end(), second.begin(), second.end());
    const auto together = ConvertAll(*Encoder(), both, 4096);
    ASSERT_EQ(together.size(), 20u * 65);
    EXPECT_NE(std::vector<uint8_t>(together.begin() + 10 * 65, together.end()), alone);

    const auto encoder = Encoder();
    ConvertAll(*encoder, first, 4096);
    encoder->Reset();
    EXPECT_EQ(ConvertAll(*encoder, second, 4096), alone);
}

TEST(GsmEncoding, TakesWholeBlocksMidStreamAndSizesInBlocks) {
    const auto encoder = Encoder();
    const auto input = test::NoiseBytes(640 * 3 / 2);
    std::vector<uint8_t> dst(4096);
    const Transfer t = encoder->Convert(input, dst, false);
    EXPECT_EQ(t.consumed, 640u);
    EXPECT_EQ(t.produced, 65u);
    EXPECT_EQ(encoder->SourceBlockBytes(), 640u);
    EXPECT_EQ(encoder->SourceFor(65 * 3 + 64), 640u * 3);
    EXPECT_EQ(encoder->SourceFor(1), 640u);
    EXPECT_EQ(encoder->DestinationBound(640 * 2 + 1), 65u * 3);
    EXPECT_EQ(encoder->DestinationBound(UINT64_MAX), (UINT64_MAX / 640 + 1) * 65);
}

} // namespace
} // namespace sonabrix

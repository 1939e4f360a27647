#include "codecs/ima/ImaAdpcmEncoding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "EncoderQualities.h"
#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/ima/ImaAdpcmDriver.h"
#include "codecs/ima/ImaAdpcmFormat.h"

namespace sonabrix {
namespace {

using test::ConvertAll;

std::unique_ptr<AcmConversion> Encoder(uint16_t channels, uint16_t blockAlign,
                                       EncoderQuality quality = EncoderQuality::Default) {
    return MakeImaAdpcmDriver()->OpenConversion(Pcm16Record(8000, channels),
                                                ImaAdpcmRecord(8000, channels, blockAlign),
                                                {.quality = quality});
}

std::unique_ptr<AcmConversion> Decoder(uint16_t channels, uint16_t blockAlign) {
    return MakeImaAdpcmDriver()->OpenConversion(ImaAdpcmRecord(8000, channels, blockAlign),
                                                Pcm16Record(8000, channels));
}

// A block of random codes, mostly small ones so that the step stays in range, from a random
// first sample and step index 0 (where an encoder starts).
std::vector<uint8_t> RandomBlock(uint16_t channels, uint16_t blockAlign, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> block(blockAlign);
    for (std::size_t c = 0; c < channels; ++c) {
        const auto first = static_cast<uint16_t>(rng() % 20000 - 10000);
        block[4 * c] = static_cast<uint8_t>(first);
        block[4 * c + 1] = static_cast<uint8_t>(first >> 8);
    }
    const auto code = [&rng] {
        const unsigned magnitude = rng() % 100 < 85 ? rng() % 4 : 4 + rng() % 4;
        return magnitude | (rng() % 2) * 8;
    };
    for (std::size_t i = 4u * channels; i < block.size(); ++i) {
        block[i] = static_cast<uint8_t>(code() | code() << 4);
    }
    return block;
}

// A signal the format holds exactly (the decode of random codes) comes back sample for sample:
// the search finds the path without error, and it reconstructs the samples exactly as the
// decoder does. (The codes may differ where two give the same sample and step, as +0 and -0 do
// at the smallest step.)
TEST(ImaAdpcmEncoding, ReproducesASignalTheFormatHoldsExactly) {
    test::ForEachQuality([&](EncoderQuality quality) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            for (const uint32_t seed : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message() << channels << " channels, seed " << seed);
                const uint16_t blockAlign = 256 * channels;
                const auto block = RandomBlock(channels, blockAlign, seed);
                const auto pcm = ConvertAll(*Decoder(channels, blockAlign), block, 1 << 16);
                const auto samples = test::ToInt16(pcm);
                ASSERT_EQ(samples.size(), 505u * channels);
                // Clipped samples could be reached by several codes: the signal stays clear of
                // them.
                ASSERT_LT(*std::max_element(samples.begin(), samples.end()), 32767);
                ASSERT_GT(*std::min_element(samples.begin(), samples.end()), -32768);
                const auto encoded =
                    ConvertAll(*Encoder(channels, blockAlign, quality), pcm, 1 << 16);
                EXPECT_EQ(ConvertAll(*Decoder(channels, blockAlign), encoded, 1 << 16), pcm);
            }
        }
    });
}

// Noise close to full scale: every block starts with its first sample, the step index carries
// on from block to block (0 only at the start), and the decoded signal stays near the input.
TEST(ImaAdpcmEncoding, StartsEachBlockAtItsFirstSampleAndCarriesTheStepIndex) {
    test::ForEachQuality([&](EncoderQuality quality) {
        const uint16_t channels = 2;
        const uint16_t blockAlign = 64;
        const uint32_t samplesPerBlock = ImaSamplesPerBlock(blockAlign, channels);
        std::vector<int16_t> input(samplesPerBlock * channels * 4);
        std::mt19937 rng(7);
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = static_cast<int16_t>(static_cast<int>(rng() % 50000) - 25000);
        }
        const auto encoded =
            ConvertAll(*Encoder(channels, blockAlign, quality), test::Int16Bytes(input), 4096);
        ASSERT_EQ(encoded.size(), 4u * blockAlign);
        for (std::size_t b = 0; b < 4; ++b) {
            for (std::size_t c = 0; c < channels; ++c) {
                SCOPED_TRACE(testing::Message() << "block " << b << ", channel " << c);
                const auto* header = &encoded[b * blockAlign + 4 * c];
                EXPECT_EQ(static_cast<int16_t>(header[0] | header[1] << 8),
                          input[b * samplesPerBlock * channels + c]);
                EXPECT_LE(header[2], 88);
                EXPECT_EQ(header[3], 0);
                if (b == 0) {
                    EXPECT_EQ(header[2], 0);
                } else {
                    EXPECT_GT(header[2], 40);
                }
            }
        }
        const auto decoded =
            test::ToInt16(ConvertAll(*Decoder(channels, blockAlign), encoded, 4096));
        ASSERT_EQ(decoded.size(), input.size());
        double signal = 0;
        double noise = 0;
        for (std::size_t i = samplesPerBlock * channels; i < input.size(); ++i) {
            const double x = input[i];
            signal += x * x;
            noise += (x - decoded[i]) * (x - decoded[i]);
        }
        EXPECT_GT(signal, 20 * noise);
    });
}

// The last, short block (a cut frame included) is completed with zero samples: its code is the
// code of the same input followed by silence.
TEST(ImaAdpcmEncoding, PadsTheLastBlockWithSilence) {
    test::ForEachQuality([&](EncoderQuality quality) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            SCOPED_TRACE(testing::Message() << channels << " channels");
            const uint16_t blockAlign = 256 * channels;
            const std::size_t pcmBlock = 505u * channels * 2;
            auto input = test::NoiseBytes(pcmBlock + 1001, 5);
            const auto encoded =
                ConvertAll(*Encoder(channels, blockAlign, quality), input, 1 << 16);
            ASSERT_EQ(encoded.size(), 2u * blockAlign);
            input.resize(2 * pcmBlock, 0);
            EXPECT_EQ(ConvertAll(*Encoder(channels, blockAlign, quality), input, 1 << 16), encoded);
        }
    });
}

// The same input gives the same bytes whatever the pieces: destination pieces smaller than a
// block, source pieces of odd sizes, and again after a reset.
TEST(ImaAdpcmEncoding, StreamPiecesDoNotChangeTheOutput) {
    test::ForEachQuality([&](EncoderQuality quality) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            SCOPED_TRACE(testing::Message() << channels << " channels");
            const uint16_t blockAlign = 256 * channels;
            const auto input = test::NoiseBytes(505u * channels * 2 * 6 + 77, channels);
            const auto whole = Encoder(channels, blockAlign, quality);
            const auto expected = ConvertAll(*whole, input, 1 << 16);
            ASSERT_EQ(expected.size(), 7u * blockAlign);
            EXPECT_EQ(whole->DestinationBound(input.size()), expected.size());
            for (const auto& [dstPiece, srcPiece] :
                 {std::pair<std::size_t, std::size_t>{7, 3000}, {blockAlign, 1}, {1000, 5000}}) {
                const auto pieces = Encoder(channels, blockAlign, quality);
                EXPECT_EQ(ConvertAll(*pieces, input, dstPiece, srcPiece), expected);
            }
            whole->Reset();
            EXPECT_EQ(ConvertAll(*whole, input, 4096), expected);
        }
    });
}

// Mid-stream the encoder takes whole blocks only, and only a group of them that its search codes
// side by side (sixteen mono blocks): fewer wait for the next call.
TEST(ImaAdpcmEncoding, TakesWholeGroupsOfBlocksMidStreamAndSizesInBlocks) {
    const auto encoder = Encoder(1, 256);
    const auto input = test::NoiseBytes(1010 * 16 + 500);
    std::vector<uint8_t> dst(4096);
    const Transfer few = encoder->Convert(std::span(input).first(1010 * 15 + 500), dst, false);
    EXPECT_EQ(few.consumed, 0u);
    EXPECT_EQ(few.produced, 0u);
    const Transfer t = encoder->Convert(input, dst, false);
    EXPECT_EQ(t.consumed, 1010u * 16);
    EXPECT_EQ(t.produced, 256u * 16);
    EXPECT_EQ(encoder->SourceBlockBytes(), 1010u);
    EXPECT_EQ(encoder->SourceFor(256 * 3 + 255), 1010u * 3);
    EXPECT_EQ(encoder->SourceFor(1), 1010u);
    EXPECT_EQ(encoder->DestinationBound(1010 * 2 + 1), 256u * 3);
    EXPECT_EQ(encoder->DestinationBound(UINT64_MAX), (UINT64_MAX / 1010 + 1) * 256);
}

// The AVX2 build of each search gives the portable one's bytes: full-scale noise, a quiet tone
// with noise, and blocks shorter than the frames a block's step index settles over.
TEST(ImaAdpcmEncoding, EveryBuildOfTheSearchGivesTheSameBytes) {
    const auto* avx2 = ima::Avx2SearchKernels();
    if (avx2 == nullptr) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    std::vector<int16_t> tone(40000);
    std::mt19937 rng(3);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(3000 * std::sin(static_cast<double>(i) / 7) +
                                       static_cast<int>(rng() % 200) - 100);
    }
    for (const auto& [channels, blockAlign] :
         {std::pair<uint16_t, uint16_t>{1, 256}, {2, 2048}, {1, 16}, {2, 32}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels, block align " << blockAlign);
        const auto format = ReadImaAdpcmRecord(ImaAdpcmRecord(44100, channels, blockAlign));
        ASSERT_TRUE(format.has_value());
        for (const auto& input : {test::NoiseBytes(80000, 9), test::Int16Bytes(tone)}) {
            for (const auto quality : test::kQualities) {
                SCOPED_TRACE(test::QualityName(quality));
                ImaAdpcmEncoding portable(*format, quality, ima::PortableSearchKernels());
                ImaAdpcmEncoding avx2Build(*format, quality, *avx2);
                const auto expected = ConvertAll(portable, input, 1 << 16);
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(ConvertAll(avx2Build, input, 1 << 16), expected);
            }
        }
    }
}

// The driver's encoding searches at the quality set when the conversion opens: each quality's
// bytes are those of the encoding made with it, and the three searches differ on noise; the
// wider the search, the closer the decode.
TEST(ImaAdpcmEncoding, TheDriverEncodesAtTheQualitySetWhenItOpens) {
    const auto format = ReadImaAdpcmRecord(ImaAdpcmRecord(8000, 2, 512));
    ASSERT_TRUE(format.has_value());
    const auto input = test::NoiseBytes(2 * 2 * 1017 * 16 * 4, 4);
    std::vector<std::vector<uint8_t>> encoded;
    std::vector<double> noise;
    for (const auto quality : test::kQualities) {
        SCOPED_TRACE(test::QualityName(quality));
        const auto encoder = Encoder(2, 512, quality);
        ImaAdpcmEncoding direct(*format, quality);
        encoded.push_back(ConvertAll(*encoder, input, 1 << 16));
        EXPECT_EQ(encoded.back(), ConvertAll(direct, input, 1 << 16));
        const auto back = test::ToInt16(ConvertAll(*Decoder(2, 512), encoded.back(), 1 << 16));
        const auto in = test::ToInt16(input);
        double sum = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            sum += (static_cast<double>(in[i]) - back[i]) * (static_cast<double>(in[i]) - back[i]);
        }
        noise.push_back(sum);
    }
    EXPECT_NE(encoded[0], encoded[1]);
    EXPECT_NE(encoded[1], encoded[2]);
    EXPECT_GT(noise[0], noise[1]);
    EXPECT_GT(noise[1], noise[2]);
}

// The quality goes with the one opening: a conversion opened after one at Best, on the same
// thread or on another, searches at its own (the default).
TEST(ImaAdpcmEncoding, TheQualityIsTheOpeningsOwn) {
    const auto input = test::NoiseBytes(2 * 2 * 1017 * 16, 5);
    const auto best = Encoder(2, 512, EncoderQuality::Best);
    const auto standard = ConvertAll(*Encoder(2, 512), input, 1 << 16);
    std::unique_ptr<AcmConversion> other;
    std::thread([&] { other = Encoder(2, 512); }).join();
    EXPECT_EQ(ConvertAll(*other, input, 1 << 16), standard);
    EXPECT_NE(ConvertAll(*best, input, 1 << 16), standard);
    EXPECT_EQ(ConvertAll(*Encoder(2, 512, EncoderQuality::Default), input, 1 << 16), standard);
}

} // namespace
} // namespace sonabrix

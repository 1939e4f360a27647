#include "codecs/msadpcm/MsAdpcmEncoding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>

#include "EncoderQualities.h"
#include "MsAdpcmTestKit.h"
#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/msadpcm/MsAdpcmDriver.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"
#include "codecs/msadpcm/MsAdpcmSearch.h"

namespace sonabrix {
namespace {

using msadpcm::StandardMsAdpcmRecord;
using test::AdpcmRecord;

struct Codec {
    std::unique_ptr<AcmConversion> encoder;
    std::unique_ptr<AcmConversion> decoder;
};

Codec Open(const std::vector<uint8_t>& record, EncoderQuality quality = EncoderQuality::Default) {
    const auto w = ReadWaveFormat(record);
    const auto pcm = Pcm16Record(w.nSamplesPerSec, w.nChannels);
    const auto driver = MakeMsAdpcmDriver();
    return {driver->OpenConversion(pcm, record, {.quality = quality}),
            driver->OpenConversion(record, pcm)};
}

std::vector<int16_t> Tone(std::size_t frames, uint16_t channels, double hz, uint32_t rate) {
    std::vector<int16_t> out;
    for (std::size_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            const double t = static_cast<double>(f) / rate;
            out.push_back(static_cast<int16_t>(
                std::lround(12000 * std::sin(2 * std::numbers::pi * hz * (c + 1) * t))));
        }
    }
    return out;
}

// Noise low-passed to something like music, and at full scale, where clamping is exercised.
std::vector<int16_t> Noise(std::size_t samples, double amplitude, double smoothing,
                           uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> white(0, amplitude);
    std::vector<int16_t> out;
    double y = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        y = smoothing * y + (1 - smoothing) * white(rng);
        out.push_back(static_cast<int16_t>(std::clamp(std::lround(y), -32768L, 32767L)));
    }
    return out;
}

double SnrDb(std::span<const int16_t> reference, std::span<const int16_t> test) {
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double r = reference[i];
        signal += r * r;
        noise += (r - test[i]) * (r - test[i]);
    }
    return 10 * std::log10(signal / noise);
}

std::vector<uint8_t> Encode(AcmConversion& encoder, std::span<const int16_t> samples,
                            std::size_t dstPiece = 1 << 20, std::size_t srcPiece = 1 << 20) {
    encoder.Reset();
    return test::ConvertAll(encoder, test::Int16Bytes(samples), dstPiece, srcPiece);
}

std::vector<int16_t> Decode(AcmConversion& decoder, std::span<const uint8_t> data) {
    decoder.Reset();
    return test::ToInt16(test::ConvertAll(decoder, data, 1 << 20));
}

// Silence stays silence, a signal only one pair predicts exactly comes back exactly (ramps,
// with pair {512, -256} chosen for every block), and a tone comes back close.
TEST(MsAdpcmEncoding, ReproducesWhatThePredictorsHoldAndComesCloseOnATone) {
    test::ForEachQuality([&](EncoderQuality quality) {
        const auto record = StandardMsAdpcmRecord(8000, 1);
        auto codec = Open(record, quality);
        ASSERT_NE(codec.encoder, nullptr);
        const std::vector<int16_t> silence(1500, 0);
        EXPECT_EQ(Decode(*codec.decoder, Encode(*codec.encoder, silence)), silence);

        std::vector<int16_t> ramps;
        for (int b = 0; b < 3; ++b) {
            for (int i = 0; i < 500; ++i) {
                ramps.push_back(
                    static_cast<int16_t>((b == 1 ? 12000 : -12000) + (b == 1 ? -50 : 50) * i));
            }
        }
        const auto data = Encode(*codec.encoder, ramps);
        ASSERT_EQ(data.size(), 3 * 256u);
        for (std::size_t b = 0; b < 3; ++b) {
            EXPECT_EQ(data[b * 256], 1) << b;
        }
        EXPECT_EQ(Decode(*codec.decoder, data), ramps);

        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            auto toneCodec = Open(StandardMsAdpcmRecord(44100, channels), quality);
            const auto tone = Tone(44100, channels, 440, 44100);
            const auto back = Decode(*toneCodec.decoder, Encode(*toneCodec.encoder, tone));
            ASSERT_GE(back.size(), tone.size());
            EXPECT_GT(SnrDb(tone, back), 40.0) << channels;
        }
    });
}

// Each block holds its first two samples as they are, names a pair of the record and starts
// with a step near the one the previous block ended with, as a decoder adapts it: the step
// settles over the frames before the block, and the search starts from it and a few steps around
// it (within a factor of eight). The first block starts near the smallest step, 16.
TEST(MsAdpcmEncoding, StoresTheFirstSamplesAndStartsWithASettledStep) {
    test::ForEachQuality([&](EncoderQuality quality) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            SCOPED_TRACE(testing::Message() << channels << " channels");
            const auto record = StandardMsAdpcmRecord(22050, channels);
            const auto format = msadpcm::ReadMsAdpcmFormat(record);
            auto codec = Open(record, quality);
            const auto input = Noise(6 * 1012u * channels, 6000, 0.7);
            const auto data = Encode(*codec.encoder, input);
            const std::size_t blockAlign = format->blockAlign;
            ASSERT_EQ(data.size(), 6 * blockAlign);
            std::vector<int32_t> step(channels, 16);
            for (std::size_t b = 0; b < 6; ++b) {
                SCOPED_TRACE(testing::Message() << "block " << b);
                const auto block = std::span(data).subspan(b * blockAlign, blockAlign);
                const std::size_t first = b * 1012u * channels;
                for (std::size_t c = 0; c < channels; ++c) {
                    EXPECT_LT(block[c], 7);
                    const int32_t start = static_cast<int16_t>(ReadLE16(block, channels + 2 * c));
                    EXPECT_GE(8 * start, step[c]);
                    EXPECT_LE(start, 8 * step[c]);
                    step[c] = start;
                    EXPECT_EQ(static_cast<int16_t>(ReadLE16(block, 3 * channels + 2 * c)),
                              input[first + channels + c]);
                    EXPECT_EQ(static_cast<int16_t>(ReadLE16(block, 5 * channels + 2 * c)),
                              input[first + c]);
                }
                // The step after this block's codes, as a decoder adapts it.
                const auto codes = block.subspan(7u * channels);
                for (std::size_t i = 0; i < 1010u * channels; ++i) {
                    const auto nibble =
                        static_cast<uint8_t>(i % 2 == 0 ? codes[i / 2] >> 4 : codes[i / 2] & 15);
                    int32_t& s = step[i % channels];
                    s = std::min(msadpcm::NextDelta(s, nibble), 32767);
                }
            }
        }
    });
}

// The last, partial block is the block of the input padded with silence.
TEST(MsAdpcmEncoding, PadsTheLastBlockWithSilence) {
    test::ForEachQuality([&](EncoderQuality quality) {
        auto codec = Open(StandardMsAdpcmRecord(8000, 2), quality);
        const auto input = Noise(2 * 1250, 5000, 0.8);
        auto padded = input;
        padded.resize(2 * 1500, 0);
        const auto data = Encode(*codec.encoder, input);
        EXPECT_EQ(data.size(), 3 * 512u);
        EXPECT_EQ(data, Encode(*codec.encoder, padded));
        // A tail that is not even a whole frame is padded the same way.
        auto oddTail = test::Int16Bytes(input);
        oddTail.push_back(0);
        codec.encoder->Reset();
        EXPECT_EQ(test::ConvertAll(*codec.encoder, oddTail, 4096), data);
    });
}

// The stream hands PCM in pieces of any size and destination buffers of a block or more; the
// output is the one-call output, and after Reset the same input gives the same bytes again.
TEST(MsAdpcmEncoding, StreamPiecesDoNotChangeTheOutput) {
    test::ForEachQuality([&](EncoderQuality quality) {
        auto codec = Open(StandardMsAdpcmRecord(44100, 2), quality);
        const auto input = Noise(2 * 9000, 7000, 0.6);
        const auto whole = Encode(*codec.encoder, input);
        EXPECT_EQ(whole.size(), 5 * 2048u);
        for (const auto& [dst, src] : {std::pair<std::size_t, std::size_t>{2048, 8144},
                                       {2048 + 100, 10000},
                                       {3 * 2048, 5 * 8144}}) {
            SCOPED_TRACE(testing::Message() << "dst " << dst << ", src " << src);
            EXPECT_EQ(Encode(*codec.encoder, input, dst, src), whole);
        }
        EXPECT_EQ(Encode(*Open(StandardMsAdpcmRecord(44100, 2), quality).encoder, input), whole);
    });
}

// Mid-stream the encoder takes whole blocks only, and only a group of them that its search codes
// side by side (eight blocks), fewer when the destination holds fewer; the rest waits for the
// next call. At the end a padded block that does not fit is handed out as room allows.
TEST(MsAdpcmEncoding, TakesWholeGroupsOfBlocksMidStreamAndSizesInBlocks) {
    const auto encoder = Open(StandardMsAdpcmRecord(8000, 1)).encoder;
    EXPECT_EQ(encoder->SourceBlockBytes(), 1000u);
    EXPECT_EQ(encoder->SourceAtOnce(), 8000u);
    const auto pcm = test::Int16Bytes(Noise(4500, 3000, 0.5));
    std::vector<uint8_t> out(4096);
    Transfer t = encoder->Convert(std::span(pcm).first(7500), out, false);
    EXPECT_EQ(t.consumed, 0u);
    EXPECT_EQ(t.produced, 0u);
    t = encoder->Convert(std::span(pcm).first(8500), out, false);
    EXPECT_EQ(t.consumed, 8000u);
    EXPECT_EQ(t.produced, 8 * 256u);
    const std::vector<uint8_t> group(out.begin(), out.begin() + 8 * 256);
    // Room for one block takes one block of a group.
    encoder->Reset();
    t = encoder->Convert(std::span(pcm).first(8000), std::span(out).first(300), false);
    EXPECT_EQ(t.consumed, 1000u);
    EXPECT_EQ(t.produced, 256u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 256, group.begin()));
    // The padded last block through a destination of 255 bytes, then of the rest.
    encoder->Reset();
    t = encoder->Convert(std::span(pcm).first(10), std::span(out).first(255), true);
    EXPECT_EQ(t.consumed, 10u);
    EXPECT_EQ(t.produced, 255u);
    t = encoder->Convert({}, std::span(out).subspan(255), true);
    EXPECT_EQ(t.produced, 1u);
    EXPECT_EQ(encoder->Convert({}, out, true).produced, 0u);
    encoder->Reset();
    std::vector<uint8_t> whole(256);
    EXPECT_EQ(encoder->Convert(std::span(pcm).first(10), whole, true).produced, 256u);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin()));

    EXPECT_EQ(encoder->DestinationBound(2000), 512u);
    EXPECT_EQ(encoder->DestinationBound(2001), 768u);
    EXPECT_EQ(encoder->SourceFor(255), 1000u);
    EXPECT_EQ(encoder->SourceFor(768), 3000u);
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(encoder->DestinationBound(max), (max / 1000 + 1) * 256);
    EXPECT_EQ(encoder->SourceFor(max), max);
}

// Records of other tools' making: one pair (always index 0), a pair whose products overflow
// among ten (never chosen), fewer samples than the block holds (the rest of the block zero),
// 2048-byte blocks at 8000 Hz, blocks of two samples, the header's, and blocks longer than the
// runs over which the search sums in 32 bits.
TEST(MsAdpcmEncoding, EncodesRecordsOfTheirOwn) {
    test::ForEachQuality([&](EncoderQuality quality) {
        const test::Pairs ten = {{-32768, -32768}, {256, 0},    {512, -256}, {0, 0},   {192, 64},
                                 {240, 0},         {460, -208}, {392, -232}, {128, 0}, {300, -60}};
        struct Case {
            const char* what;
            std::vector<uint8_t> record;
            std::size_t blockAlign;
            std::size_t samplesPerBlock;
            uint8_t lowestPair;
            uint8_t pairs;
        };
        const Case cases[] = {
            {"one pair", AdpcmRecord(8000, 1, 256, 500, {{512, -256}}), 256, 500, 0, 1},
            {"ten pairs", AdpcmRecord(8000, 1, 256, 500, ten), 256, 500, 1, 10},
            {"300 of 500 samples", AdpcmRecord(8000, 1, 256, 300), 256, 300, 0, 7},
            {"2048-byte blocks", AdpcmRecord(8000, 1, 2048, 4084), 2048, 4084, 0, 7},
            {"blocks of the header alone", AdpcmRecord(8000, 1, 7, 2), 7, 2, 0, 7},
            {"blocks of 39988 samples", AdpcmRecord(8000, 1, 20000, 39988), 20000, 39988, 0, 7},
        };
        const auto input = Noise(9000, 6000, 0.8);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            auto codec = Open(c.record, quality);
            ASSERT_NE(codec.encoder, nullptr);
            const auto data = Encode(*codec.encoder, input);
            const std::size_t blocks = (input.size() + c.samplesPerBlock - 1) / c.samplesPerBlock;
            ASSERT_EQ(data.size(), blocks * c.blockAlign);
            const std::size_t used = 7 + (c.samplesPerBlock - 1) / 2;
            for (std::size_t b = 0; b < blocks; ++b) {
                const auto block = std::span(data).subspan(b * c.blockAlign, c.blockAlign);
                EXPECT_GE(block[0], c.lowestPair);
                EXPECT_LT(block[0], c.pairs);
                EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(used), block.end(),
                                        [](uint8_t x) { return x == 0; }));
            }
            const auto back = Decode(*codec.decoder, data);
            ASSERT_EQ(back.size(), blocks * c.samplesPerBlock);
            EXPECT_GT(SnrDb(input, back), 15.0);
        }
    });
}

// The AVX2 build of the searches gives the portable one's bytes at every quality, on music-like and
// full-scale input, and on pairs far from the standard ones, none of them multiples of 256 (all
// searched then).
TEST(MsAdpcmEncoding, EveryBuildOfTheSearchesGivesTheSameBytes) {
    const auto* avx2 = msadpcm::Avx2SearchKernels();
    if (avx2 == nullptr) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    const test::Pairs extreme = {{32767, -32768}, {-32768, 32767}, {-32767, 0}, {0, 32767},
                                 {1, -1},         {-300, 200},     {460, -208}};
    for (const auto& [what, record] :
         {std::pair{"stereo", StandardMsAdpcmRecord(44100, 2)},
          {"mono", StandardMsAdpcmRecord(8000, 1)},
          {"seven pairs of their own", AdpcmRecord(22050, 2, 1024, 1012, extreme)}}) {
        SCOPED_TRACE(what);
        const auto format = msadpcm::ReadMsAdpcmFormat(record);
        for (const auto& input : {Noise(12000, 5000, 0.9), Noise(12000, 60000, 0.1, 7)}) {
            for (const auto quality : test::kQualities) {
                SCOPED_TRACE(test::QualityName(quality));
                msadpcm::MsAdpcmEncoding portable(*format, quality,
                                                  msadpcm::PortableSearchKernels());
                msadpcm::MsAdpcmEncoding avx2Build(*format, quality, *avx2);
                EXPECT_EQ(Encode(avx2Build, input), Encode(portable, input));
            }
        }
    }
}

// The driver's encoding searches at the quality set when the conversion opens: each quality's
// bytes are those of the encoding made with it, and each quality's wider trellis comes closer
// than the one before.
TEST(MsAdpcmEncoding, TheDriverEncodesAtTheQualitySetWhenItOpens) {
    const auto record = StandardMsAdpcmRecord(22050, 2);
    const auto format = msadpcm::ReadMsAdpcmFormat(record);
    ASSERT_TRUE(format.has_value());
    const auto input = Noise(2 * 1012 * 24, 9000, 0.5, 3);
    std::vector<std::vector<uint8_t>> encoded;
    std::vector<double> snr;
    for (const auto quality : test::kQualities) {
        SCOPED_TRACE(test::QualityName(quality));
        const auto encoder = Open(record, quality).encoder;
        msadpcm::MsAdpcmEncoding direct(*format, quality);
        encoded.push_back(Encode(*encoder, input));
        EXPECT_EQ(encoded.back(), Encode(direct, input));
        snr.push_back(SnrDb(input, Decode(*Open(record).decoder, encoded.back())));
    }
    EXPECT_NE(encoded[0], encoded[1]);
    EXPECT_NE(encoded[1], encoded[2]);
    EXPECT_LT(snr[0], snr[1]);
    EXPECT_LT(snr[1], snr[2]);
}

} // namespace
} // namespace sonabrix

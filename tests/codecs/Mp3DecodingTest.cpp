#include "codecs/mp3/Mp3Decoding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

#include "Mp3TestKit.h"
#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/mp3/Mp3Driver.h"

namespace sonabrix {
namespace {

using test::ConvertAll;

std::unique_ptr<AcmConversion> Decoder(uint32_t rate, uint16_t channels) {
    return MakeMp3Driver()->OpenConversion(Mp3Record(rate, channels, 128),
                                           Pcm16Record(rate, channels));
}

// Our encoder's stream of the samples.
std::vector<uint8_t> Encode(std::span<const int16_t> samples, uint32_t rate, uint16_t channels,
                            uint32_t kbps) {
    const auto encoder = MakeMp3Driver()->OpenConversion(Pcm16Record(rate, channels),
                                                         Mp3Record(rate, channels, kbps));
    EXPECT_NE(encoder, nullptr);
    return ConvertAll(*encoder, test::Int16Bytes(samples), 1 << 16);
}

std::vector<int16_t> Decode(std::span<const uint8_t> stream, uint32_t rate, uint16_t channels) {
    return test::ToInt16(ConvertAll(*Decoder(rate, channels), stream, 1 << 16));
}

// The frames LAME makes of `samples` per channel: its delay of 576, padded to whole frames with
// at least 576 more.
std::size_t LameFrames(std::size_t samples, uint32_t spf) {
    const std::size_t delayed = samples + 576;
    std::size_t padding = spf - delayed % spf;
    padding += padding < 576 ? spf : 0;
    return (delayed + padding) / spf;
}

// The SNR of `decoded` against `input` with the decoded samples `delay` frames late.
double SnrDb(std::span<const int16_t> input, std::span<const int16_t> decoded, std::size_t delay,
             uint16_t channels) {
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < input.size() && i + delay * channels < decoded.size(); ++i) {
        const double x = input[i];
        const double e = x - decoded[i + delay * channels];
        signal += x * x;
        noise += e * e;
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// LAME's delay of 576 and the decoder's of 529: where a stream without a tag starts its input.
constexpr std::size_t kUntaggedDelay = 576 + 529;

// The tone with noise comes back 20 to 25 dB above the coding noise; a sample out of place costs
// it half of that.
constexpr double kMinSnrDb = 18;

// Every kind of stream decodes to its frames' samples: constant bit rate from our encoder,
// variable and free bit rate from LAME; a stream whose LAME tag states the delay and padding
// decodes to the input's samples exactly, from its first one. Each decode is close to the input.
TEST(Mp3Decoding, DecodesStreamsOfEveryBitRateKind) {
    struct Case {
        const char* what;
        uint32_t rate;
        uint16_t channels;
        std::optional<test::LameOptions> lame; // none: our encoder at 128 kbit/s
    };
    const Case cases[] = {
        {"constant, ours, stereo", 44100, 2, std::nullopt},
        {"constant, ours, mono", 22050, 1, std::nullopt},
        {"variable", 44100, 2, test::LameOptions{.vbr = true}},
        {"free format", 44100, 2, test::LameOptions{.kbps = 200, .freeFormat = true}},
        {"free format, MPEG-2", 24000, 1, test::LameOptions{.kbps = 50, .freeFormat = true}},
        {"LAME tag", 44100, 2, test::LameOptions{.kbps = 128, .tag = true}},
        {"LAME tag, variable, MPEG-2.5", 11025, 1, test::LameOptions{.vbr = true, .tag = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t frames = c.rate * 3 / 2;
        const auto input = test::ToneWithNoise(frames, c.channels, c.rate);
        const auto stream = c.lame ? test::LameStream(input, c.rate, c.channels, *c.lame)
                                   : Encode(input, c.rate, c.channels, 128);
        const auto decoded = Decode(stream, c.rate, c.channels);
        const uint32_t spf = c.rate >= 32000 ? 1152 : 576;
        if (c.lame && c.lame->tag) {
            EXPECT_EQ(decoded.size(), input.size());
            EXPECT_GT(SnrDb(input, decoded, 0, c.channels), kMinSnrDb);
        } else {
            EXPECT_EQ(decoded.size(), LameFrames(frames, spf) * spf * c.channels);
            EXPECT_GT(SnrDb(input, decoded, kUntaggedDelay, c.channels), kMinSnrDb);
        }
    }
}

// The same stream gives the same bytes however it is cut: destination pieces of a byte and of
// less than a frame, source pieces of a byte and of odd sizes; again after a reset, also one
// made in the middle of the stream.
TEST(Mp3Decoding, StreamPiecesDoNotChangeTheOutput) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const auto stream = Encode(test::ToneWithNoise(30000, channels, 44100), 44100, channels,
                                   channels == 1 ? 64 : 128);
        const auto whole = Decoder(44100, channels);
        const auto expected = ConvertAll(*whole, stream, 1 << 20);
        ASSERT_EQ(expected.size(), LameFrames(30000, 1152) * 1152 * channels * 2);
        EXPECT_LE(expected.size(), whole->DestinationBound(stream.size()));
        for (const auto& [dstPiece, srcPiece] :
             {std::pair<std::size_t, std::size_t>{1, 5000}, {1000, 1}, {2303, 333}}) {
            EXPECT_EQ(ConvertAll(*Decoder(44100, channels), stream, dstPiece, srcPiece), expected);
        }
        whole->Reset();
        EXPECT_EQ(ConvertAll(*whole, stream, 4096), expected);
        std::vector<uint8_t> dst(3000);
        whole->Reset();
        whole->Convert(std::span(stream).first(stream.size() / 2), dst, false);
        whole->Reset();
        EXPECT_EQ(ConvertAll(*whole, stream, 4096), expected);
    }
}

// The output has the record's channels: a mono stream is doubled into a stereo record and a
// stereo stream mixed into a mono one.
TEST(Mp3Decoding, GivesTheRecordsChannelsWhateverTheStreams) {
    const auto monoStream = Encode(test::ToneWithNoise(20000, 1, 44100), 44100, 1, 64);
    const auto mono = Decode(monoStream, 44100, 1);
    const auto doubled = Decode(monoStream, 44100, 2);
    ASSERT_EQ(doubled.size(), mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        ASSERT_EQ(doubled[2 * i], mono[i]) << i;
        ASSERT_EQ(doubled[2 * i + 1], mono[i]) << i;
    }
    const auto stereoStream = Encode(test::ToneWithNoise(20000, 2, 44100), 44100, 2, 128);
    const auto stereo = Decode(stereoStream, 44100, 2);
    const auto mixed = Decode(stereoStream, 44100, 1);
    ASSERT_EQ(mixed.size() * 2, stereo.size());
    int worst = 0;
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        const int mean = (stereo[2 * i] + stereo[2 * i + 1]) / 2;
        worst = std::max(worst, std::abs(mixed[i] - mean));
    }
    EXPECT_LE(worst, 1);
}

// What is no Layer III stream at the record's rate gives no samples, and no failure: noise,
// silence, sync bytes, and a stream at another rate (nothing resamples it).
TEST(Mp3Decoding, GivesNothingForWhatIsNoStreamAtTheRecordsRate) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"noise", test::NoiseBytes(100000, 1)},
        {"other noise", test::NoiseBytes(100000, 2)},
        {"zeros", std::vector<uint8_t>(50000, 0)},
        {"sync bytes", std::vector<uint8_t>(50000, 0xFF)},
        {"a stream at 22050 Hz", Encode(test::ToneWithNoise(22050, 2, 22050), 22050, 2, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ConvertAll(*Decoder(44100, 2), c.bytes, 4096, 1000).empty());
    }
}

// Junk and an ID3v2 tag before a stream are skipped; after damage in the middle decoding goes on,
// the frames after it as the undamaged stream gives them; a stream cut inside a frame gives its
// whole frames.
TEST(Mp3Decoding, SkipsJunkGoesOnAfterDamageAndStopsAtTheLastWholeFrame) {
    const auto stream = Encode(test::ToneWithNoise(88200, 2, 44100), 44100, 2, 128);
    const auto clean = Decode(stream, 44100, 2);
    const auto frames = test::ReadFrames(stream);
    ASSERT_EQ(frames.size(), LameFrames(88200, 1152));

    auto junk = test::NoiseBytes(5000, 7);
    junk.insert(junk.end(), stream.begin(), stream.end());
    EXPECT_EQ(Decode(junk, 44100, 2), clean);

    std::vector<uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x08, 0};
    id3.resize(10 + 1024, 0xFF);
    id3.insert(id3.end(), stream.begin(), stream.end());
    EXPECT_EQ(Decode(id3, 44100, 2), clean);

    auto damaged = stream;
    const auto noise = test::NoiseBytes(1500, 9);
    std::copy(noise.begin(), noise.end(), damaged.begin() + static_cast<long>(frames[30].at));
    const auto repaired = Decode(damaged, 44100, 2);
    EXPECT_GT(repaired.size(), clean.size() / 2);
    const std::size_t tail = 40 * 1152 * 2;
    ASSERT_GT(repaired.size(), tail);
    EXPECT_TRUE(std::equal(repaired.end() - static_cast<long>(tail), repaired.end(),
                           clean.end() - static_cast<long>(tail)));

    for (const std::size_t whole : {std::size_t{2}, std::size_t{41}, frames.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut after " << whole << " frames");
        const auto cut = std::span(stream).first(frames[whole].at + frames[whole].bytes / 2);
        EXPECT_EQ(
            Decode(cut, 44100, 2),
            std::vector<int16_t>(clean.begin(), clean.begin() + static_cast<long>(whole * 2304)));
    }
}

// The source is a byte stream; the bound counts the frames of the shortest Layer III frames
// (21 bytes at MPEG-1 rates, 13 below) and one more.
TEST(Mp3Decoding, SizesInBytesByTheShortestFrame) {
    const auto stereo = Decoder(44100, 2);
    EXPECT_EQ(stereo->SourceBlockBytes(), 1u);
    EXPECT_EQ(stereo->DestinationBound(0), 4608u);
    EXPECT_EQ(stereo->DestinationBound(20), 4608u);
    EXPECT_EQ(stereo->DestinationBound(21 * 5), 6u * 4608);
    EXPECT_EQ(stereo->SourceFor(19 * 4608 + 100), 19u * 21 - 1);
    EXPECT_LE(stereo->DestinationBound(19 * 21 - 1), 19u * 4608 + 100);
    EXPECT_EQ(stereo->SourceFor(1), 1u);
    EXPECT_EQ(stereo->DestinationBound(UINT64_MAX), UINT64_MAX);
    const auto mono = Decoder(22050, 1);
    EXPECT_EQ(mono->DestinationBound(13 * 3), 4u * 1152);
    EXPECT_EQ(mono->SourceFor(1152 * 10), 10u * 13 - 1);
}

} // namespace
} // namespace sonabrix

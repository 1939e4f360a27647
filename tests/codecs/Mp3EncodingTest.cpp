#include "codecs/mp3/Mp3Encoding.h"

#include <gtest/gtest.h>

#include "Mp3TestKit.h"
#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/mp3/Mp3Driver.h"
#include "codecs/mp3/Mp3StandardFormats.h"

namespace sonabrix {
namespace {

using test::ConvertAll;

std::unique_ptr<AcmConversion> Encoder(uint32_t rate, uint16_t channels, uint32_t kbps) {
    return MakeMp3Driver()->OpenConversion(Pcm16Record(rate, channels),
                                           Mp3Record(rate, channels, kbps));
}

std::vector<uint8_t> Pcm(std::size_t frames, uint16_t channels, uint32_t rate, uint32_t seed = 1) {
    return test::Int16Bytes(test::ToneWithNoise(frames, channels, rate, seed));
}

// Every standard format is one LAME encodes as such: Layer III frames of the format's MPEG
// version, rate, bit rate and channel mode from the first frame on (no Xing/LAME tag frame), each
// nBlockSize bytes or one more with padding, nothing after the last; and as many frames as LAME
// needs for its delay and its padding of the end.
TEST(Mp3Encoding, EveryStandardFormatGivesFramesOfItsBitRate) {
    for (const auto& format : Mp3StandardFormats()) {
        SCOPED_TRACE(format.name);
        const WAVEFORMATEX w = ReadWaveFormat(format.record);
        const auto encoder = MakeMp3Driver()->OpenConversion(
            Pcm16Record(w.nSamplesPerSec, w.nChannels), format.record);
        ASSERT_NE(encoder, nullptr);
        const std::size_t frames = w.nSamplesPerSec / 10;
        const auto pcm = Pcm(frames, w.nChannels, w.nSamplesPerSec);
        const auto mp3 = ConvertAll(*encoder, pcm, 1 << 16);
        std::size_t rest = 1;
        const auto mpeg = test::ReadFrames(mp3, &rest);
        EXPECT_EQ(rest, 0u);
        ASSERT_FALSE(mpeg.empty());
        EXPECT_FALSE(test::HoldsInfoTag(mp3, mpeg[0]));
        const uint16_t blockSize = ReadLE16(format.record, 24);
        const int version = w.nSamplesPerSec >= 32000 ? 1 : (w.nSamplesPerSec >= 16000 ? 2 : 25);
        const uint32_t spf = version == 1 ? 1152 : 576;
        // LAME pads the delayed samples to whole frames with at least 576 more.
        const std::size_t delayed = frames + 576;
        std::size_t padding = spf - delayed % spf;
        padding += padding < 576 ? spf : 0;
        EXPECT_EQ(mpeg.size(), (delayed + padding) / spf);
        for (const auto& f : mpeg) {
            ASSERT_EQ(f.version, version);
            ASSERT_EQ(f.rate, w.nSamplesPerSec);
            ASSERT_EQ(f.kbps * 125, w.nAvgBytesPerSec);
            ASSERT_EQ(f.mono, w.nChannels == 1);
            ASSERT_EQ(f.bytes, blockSize + (f.padding ? 1u : 0u));
        }
        EXPECT_LE(mp3.size(), encoder->DestinationBound(pcm.size()));
    }
}

// The frames LAME holds come out at the end of the stream: a stream never ended lacks them, and
// ending one with nothing more to take gives them.
TEST(Mp3Encoding, FlushesTheLastFramesAtTheEnd) {
    const auto encoder = Encoder(44100, 2, 128);
    const auto pcm = Pcm(44100, 2, 44100);
    std::vector<uint8_t> dst(1 << 20);
    const Transfer middle = encoder->Convert(pcm, dst, false);
    EXPECT_EQ(middle.consumed, pcm.size());
    const auto before = test::ReadFrames(std::span(dst).first(middle.produced));
    const Transfer last = encoder->Convert({}, std::span(dst).subspan(middle.produced), true);
    EXPECT_EQ(last.consumed, 0u);
    std::size_t rest = 1;
    const auto all = test::ReadFrames(std::span(dst).first(middle.produced + last.produced), &rest);
    EXPECT_EQ(rest, 0u);
    // 44100 samples behind LAME's delay of 576 fill 38.8 frames, padded to 40.
    EXPECT_EQ(all.size(), 40u);
    EXPECT_GT(all.size(), before.size());
    const Transfer drained = encoder->Convert({}, dst, true);
    EXPECT_EQ(drained.consumed + drained.produced, 0u);
}

// A cut last frame is completed with zero bytes: its stream is that of the input with them.
TEST(Mp3Encoding, CompletesACutLastFrameWithSilence) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        auto pcm = Pcm(10000, channels, 22050);
        pcm.resize(pcm.size() - 1);
        const auto cut = ConvertAll(*Encoder(22050, channels, 64), pcm, 1 << 16);
        pcm.push_back(0);
        EXPECT_EQ(ConvertAll(*Encoder(22050, channels, 64), pcm, 1 << 16), cut);
    }
}

// The same input gives the same bytes whatever the pieces: destination pieces of one byte and
// of less than a frame, source pieces of odd sizes, one call, and again after a reset.
TEST(Mp3Encoding, StreamPiecesDoNotChangeTheOutput) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const auto pcm = Pcm(30000, channels, 44100, channels);
        const auto whole = Encoder(44100, channels, 128);
        const auto expected = ConvertAll(*whole, pcm, 1 << 20);
        EXPECT_LE(expected.size(), whole->DestinationBound(pcm.size()));
        for (const auto& [dstPiece, srcPiece] :
             {std::pair<std::size_t, std::size_t>{1, 40000}, {300, 4}, {7000, 33333}}) {
            EXPECT_EQ(ConvertAll(*Encoder(44100, channels, 128), pcm, dstPiece, srcPiece),
                      expected);
        }
        whole->Reset();
        EXPECT_EQ(ConvertAll(*whole, pcm, 4096), expected);
    }
}

// The bound holds for a stream of any length, whatever its length is short of a frame, at the
// formats of the largest frames; and it is no more than three frames above what LAME gives.
TEST(Mp3Encoding, TheDestinationBoundHoldsForEveryLength) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        uint32_t kbps;
    };
    for (const auto& c : {Case{32000, 2, 320}, Case{16000, 1, 160}, Case{8000, 2, 64}}) {
        const auto encoder = Encoder(c.rate, c.channels, c.kbps);
        const uint64_t largest = Mp3FrameBytes(c.kbps, c.rate) + 1;
        for (std::size_t frames = 0; frames < 2400; frames += frames < 40 ? 1 : 37) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << frames << " frames");
            const auto pcm = Pcm(frames, c.channels, c.rate);
            encoder->Reset();
            const auto mp3 = ConvertAll(*encoder, pcm, 1 << 16);
            const uint64_t bound = encoder->DestinationBound(pcm.size());
            ASSERT_LE(mp3.size(), bound);
            ASSERT_LE(bound, mp3.size() + 3 * largest);
        }
    }
}

// Source in whole PCM frames; SourceFor gives the most frames whose bound fits, and one at least.
TEST(Mp3Encoding, SizesInPcmFrames) {
    const auto encoder = Encoder(44100, 2, 128);
    EXPECT_EQ(encoder->SourceBlockBytes(), 4u);
    // 418-byte frames: 20 fit 8360 bytes, and (frames + 576) / 1152 + 2 <= 20 up to 21311 frames.
    EXPECT_EQ(encoder->SourceFor(8360), 21311u * 4);
    EXPECT_LE(encoder->DestinationBound(21311u * 4), 8360u);
    EXPECT_GT(encoder->DestinationBound(21312u * 4), 8360u);
    EXPECT_EQ(encoder->SourceFor(1), 4u);
    EXPECT_EQ(encoder->DestinationBound(0), 2u * 418);
    EXPECT_EQ(encoder->DestinationBound(1), 2u * 418);
    EXPECT_EQ(encoder->DestinationBound(UINT64_MAX),
              ((uint64_t{1} << 62) + 576) / 1152 * 418 + 2 * 418);
    EXPECT_EQ(encoder->SourceFor(UINT64_MAX), UINT64_MAX / 4 * 4);
}

} // namespace
} // namespace sonabrix

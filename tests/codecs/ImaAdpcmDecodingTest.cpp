#include <gtest/gtest.h>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/ima/ImaAdpcmDriver.h"
#include "codecs/ima/ImaAdpcmFormat.h"

namespace sonabrix {
namespace {

using test::ConvertAll;

std::unique_ptr<AcmConversion> Decoder(uint16_t channels, uint16_t blockAlign) {
    return MakeImaAdpcmDriver()->OpenConversion(ImaAdpcmRecord(8000, channels, blockAlign),
                                                Pcm16Record(8000, channels));
}

std::vector<uint8_t> Pcm(std::initializer_list<int64_t> samples) {
    return test::Samples(16, samples);
}

// Blocks of 8 bytes per channel (9 samples), decoded with the differences worked out by hand:
// step/8 plus step, step/2 and step/4 for the magnitude bits, each shift truncating.
TEST(ImaAdpcmDecoding, DecodesBlocksByShiftAndAdd) {
    struct Case {
        const char* what;
        uint16_t channels;
        std::vector<uint8_t> block;
        std::vector<uint8_t> pcm;
    };
    const Case cases[] = {
        // Step 19: 7 adds 2 + 19 + 9 + 4 = 34 and moves to step 41, whose 15 subtracts 76.
        {"codes of every size",
         1,
         {0xE8, 0x03, 10, 0, 0xF7, 0x80, 0x00, 0x00},
         Pcm({1000, 1034, 958, 969, 959, 968, 976, 983, 989})},
        // At step 32767 a 7 adds 61436: the samples clip at both ends, the index stays at 88.
        {"clipping at both rails",
         1,
         {0xBC, 0x7F, 88, 0, 0xF7, 0x0F, 0x03, 0x00},
         Pcm({32700, 32767, -28669, -32768, -28673, -2604, 781, 3858, 6656})},
        {"a step index above 88 taken as 88",
         1,
         {0x00, 0x00, 200, 0, 0x00, 0x00, 0x00, 0x00},
         Pcm({0, 4095, 7819, 11204, 14281, 17079, 19622, 21934, 24036})},
        // Step 7: 1 adds 7/4 = 1, 4 adds 7, and small codes keep the index at 0.
        {"the index held at 0",
         1,
         {0xFB, 0xFF, 0, 0, 0x91, 0x04, 0x00, 0x00},
         Pcm({-5, -4, -5, 2, 3, 4, 4, 4, 4})},
        {"stereo groups interleaved",
         2,
         {0x64, 0x00, 0, 0, 0x9C, 0xFF, 0, 0, 0x04, 0, 0, 0, 0x0C, 0, 0, 0},
         Pcm({100, -100, 107, -107, 108, -106, 109, -105, 109, -105, 109, -105, 109, -105, 109,
              -105, 109, -105})},
        {"a block cut inside its group", 1, {0xE8, 0x03, 10, 0, 0xF7, 0x80}, Pcm({1000})},
        {"a block cut inside its header", 1, {0xE8, 0x03, 10}, {}},
        {"a stereo block cut between the channels' halves",
         2,
         {0x64, 0x00, 0, 0, 0x9C, 0xFF, 0, 0, 0x04, 0, 0, 0},
         Pcm({100, -100})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoder = Decoder(c.channels, static_cast<uint16_t>(8 * c.channels));
        ASSERT_NE(decoder, nullptr);
        std::vector<uint8_t> dst(64);
        const Transfer t = decoder->Convert(c.block, dst, true);
        EXPECT_EQ(t.consumed, c.block.size());
        ASSERT_EQ(t.produced, c.pcm.size());
        dst.resize(t.produced);
        EXPECT_EQ(dst, c.pcm);
        const Transfer drained = decoder->Convert({}, dst, true);
        EXPECT_EQ(drained.consumed + drained.produced, 0u);
    }
}

// Ten blocks and a cut one decode to the same bytes however the stream is cut up: destination
// pieces smaller than a block, source pieces of odd sizes.
TEST(ImaAdpcmDecoding, StreamPiecesDoNotChangeTheOutput) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const uint16_t blockAlign = 256 * channels;
        const auto stream = test::NoiseBytes(10u * blockAlign + 100, channels);
        const auto whole = Decoder(channels, blockAlign);
        const auto expected = ConvertAll(*whole, stream, 1 << 20);
        const uint32_t frames = 10 * 505 + 1 + 8 * ((100 - 4 * channels) / (4 * channels));
        ASSERT_EQ(expected.size(), frames * channels * 2u);
        EXPECT_EQ(whole->DestinationBound(stream.size()), expected.size());
        for (const auto& [dstPiece, srcPiece] :
             {std::pair<std::size_t, std::size_t>{7, 300}, {1010, 256}, {3000, 1000}}) {
            const auto pieces = Decoder(channels, blockAlign);
            EXPECT_EQ(ConvertAll(*pieces, stream, dstPiece, srcPiece), expected);
        }
        // Converting again after a reset gives the same bytes.
        whole->Reset();
        EXPECT_EQ(ConvertAll(*whole, stream, 4096), expected);
    }
}

TEST(ImaAdpcmDecoding, TakesWholeBlocksMidStreamAndSizesInBlocks) {
    const auto decoder = Decoder(2, 512);
    const auto stream = test::NoiseBytes(512 * 3 / 2);
    std::vector<uint8_t> dst(8192);
    const Transfer t = decoder->Convert(stream, dst, false);
    EXPECT_EQ(t.consumed, 512u);
    EXPECT_EQ(t.produced, 505u * 4);
    EXPECT_EQ(decoder->SourceBlockBytes(), 512u);
    EXPECT_EQ(decoder->SourceFor(505 * 4 * 3 + 17), 512u * 3);
    EXPECT_EQ(decoder->SourceFor(1), 512u);
    EXPECT_EQ(decoder->DestinationBound(512 * 2 + 7), 505u * 4 * 2);
    EXPECT_EQ(decoder->DestinationBound(UINT64_MAX), UINT64_MAX);
}

} // namespace
} // namespace sonabrix

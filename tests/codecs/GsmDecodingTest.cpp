#include <gtest/gtest.h>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/CodecRecords.h"
#include "codecs/gsm/GsmDriver.h"
#include "codecs/gsm/GsmFormat.h"

namespace sonabrix {
namespace {

using test::ConvertAll;

std::unique_ptr<AcmConversion> Decoder() {
    return MakeGsmDriver()->OpenConversion(GsmRecord(8000), Pcm16Record(8000, 1));
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(n)};
}

// Any bytes are GSM frames. A stream that ends inside a block gives the first frame of that block
// once the block holds the frame's 33 bytes, the same samples as the whole block's first half,
// and nothing before.
TEST(GsmDecoding, AStreamCutInsideABlockGivesTheFirstFrameOnceItIsWhole) {
    const auto blocks = test::NoiseBytes(3 * 65, 4);
    const auto whole = ConvertAll(*Decoder(), blocks, 1 << 16);
    ASSERT_EQ(whole.size(), 3u * 640);
    struct Case {
        std::size_t tail;   // bytes of the third block
        std::size_t frames; // its frames decoded
    };
    for (const Case c : {Case{0, 0}, {1, 0}, {32, 0}, {33, 1}, {40, 1}, {64, 1}, {65, 2}}) {
        SCOPED_TRACE(testing::Message() << "a last block of " << c.tail << " bytes");
        const auto decoder = Decoder();
        const auto cut = Prefix(blocks, 2 * 65 + c.tail);
        const auto pcm = ConvertAll(*decoder, cut, 1 << 16);
        EXPECT_EQ(pcm.size(), 2 * 640 + c.frames * 320);
        EXPECT_EQ(pcm, Prefix(whole, pcm.size()));
        EXPECT_EQ(decoder->DestinationBound(cut.size()), pcm.size());
    }
    const auto alone = Decoder();
    EXPECT_EQ(ConvertAll(*alone, Prefix(blocks, 33), 320), Prefix(whole, 320));
}

// Fifty blocks and a cut one decode to the same bytes however the stream is cut up: destination
// pieces smaller than a block, source pieces of odd sizes.
TEST(GsmDecoding, StreamPiecesDoNotChangeTheOutput) {
    const auto stream = test::NoiseBytes(50 * 65 + 40, 2);
    const auto whole = Decoder();
    const auto expected = ConvertAll(*whole, stream, 1 << 20);
    ASSERT_EQ(expected.size(), 50u * 640 + 320);
    EXPECT_EQ(whole->DestinationBound(stream.size()), expected.size());
    for (const auto& [dstPiece, srcPiece] :
         {std::pair<std::size_t, std::size_t>{7, 100}, {640, 65}, {1000, 333}, {319, 1}}) {
        SCOPED_TRACE(testing::Message() << dstPiece << "-byte destination pieces");
        EXPECT_EQ(ConvertAll(*Decoder(), stream, dstPiece, srcPiece), expected);
    }
}

// The decoder's filters and long-term predictor carry over from frame to frame, so the same
// blocks decode differently after others; a reset starts afresh.
TEST(GsmDecoding, CarriesItsStateFromBlockToBlockUntilAReset) {
    const auto first = test::NoiseBytes(20 * 65, 5);
    const auto second = test::NoiseBytes(20 * 65, 6);
    const auto alone = ConvertAll(*Decoder(), second, 4096);
    auto both = first;
    both.insert(both.end(), second.begin(), second.end());
    const auto together = ConvertAll(*Decoder(), both, 4096);
    ASSERT_EQ(together.size(), 40u * 640);
    EXPECT_NE(std::vector<uint8_t>(together.begin() + 20 * 640, together.end()), alone);

    const auto decoder = Decoder();
    ConvertAll(*decoder, first, 4096);
    decoder->Reset();
    EXPECT_EQ(ConvertAll(*decoder, second, 4096), alone);
}

TEST(GsmDecoding, TakesWholeBlocksMidStreamAndSizesInBlocks) {
    const auto decoder = Decoder();
    const auto stream = test::NoiseBytes(65 * 3 / 2);
    std::vector<uint8_t> dst(4096);
    const Transfer t = decoder->Convert(stream, dst, false);
    EXPECT_EQ(t.consumed, 65u);
    EXPECT_EQ(t.produced, 640u);
    EXPECT_EQ(decoder->SourceBlockBytes(), 65u);
    EXPECT_EQ(decoder->SourceFor(640 * 3 + 17), 65u * 3);
    EXPECT_EQ(decoder->SourceFor(1), 65u);
    EXPECT_EQ(decoder->DestinationBound(65 * 2 + 32), 640u * 2);
    EXPECT_EQ(decoder->DestinationBound(65 * 2 + 33), 640u * 2 + 320);
    EXPECT_EQ(decoder->DestinationBound(UINT64_MAX), UINT64_MAX);
}

} // namespace
} // namespace sonabrix

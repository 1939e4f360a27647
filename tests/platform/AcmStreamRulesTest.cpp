/*
 * Checks the rules AcmStream adds around a codec: which source bytes a call takes, how output is
 * bounded, and what START and END do. The tests use a Harness, a stream over a fake codec with
 * small fixed block sizes, so that expected counts can be worked out by hand. Call makes one
 * conversion and appends its output to a running buffer, which lets a test follow a stream over
 * several calls. Headers go straight to the stream here, without being prepared first.
 */
#include <gtest/gtest.h>

#include "FakeBlockCodec.h"
#include "TestSupport.h"
#include "platform/acm/AcmStream.h"

namespace sonabrix {
namespace {

using test::FakeBlockCodec;

// Eight source bytes become three, and the end of a stream adds a tail of seven. The tail is
// larger than the smallest destinations used below, so it cannot leave in one call there.
constexpr uint32_t kSrcBlock = 8;
constexpr uint32_t kDstBlock = 3;
constexpr uint32_t kTail = 7;

// The stream owns the codec; the raw pointer is only for asking it questions and must not be used
// after the stream is gone.
struct Harness {
    FakeBlockCodec* codec;
    AcmStream stream;
    Harness() : Harness(std::make_unique<FakeBlockCodec>(kSrcBlock, kDstBlock, kTail)) {}

private:
    // Members are initialised in declaration order, so codec is read from c before the move
    // empties it. Swapping the two fields would leave codec null.
    explicit Harness(std::unique_ptr<FakeBlockCodec> c) : codec(c.get()), stream(std::move(c)) {}
};

// Converts src[at...] into a dst of `room` bytes followed by canary bytes that must survive.
Transfer Call(AcmStream& stream, std::span<uint8_t> src, uint32_t room, uint32_t flags,
              std::vector<uint8_t>& out) {
    std::vector<uint8_t> dst(room + 16, 0xC5);
    ACMSTREAMHEADER h;
    h.pbSrc = src.data();
    h.cbSrcLength = static_cast<uint32_t>(src.size());
    h.pbDst = dst.data();
    h.cbDstLength = room;
    EXPECT_EQ(stream.Convert(h, flags), MMSYSERR_NOERROR);
    for (std::size_t i = room; i < dst.size(); ++i) {
        EXPECT_EQ(dst[i], 0xC5) << "written past cbDstLength";
    }
    out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
    return {h.cbSrcLengthUsed, h.cbDstLengthUsed};
}

TEST(AcmStreamRules, BlockAlignTakesWholeBlocksOnly) {
    Harness s;
    auto src = test::NoiseBytes(3 * kSrcBlock + 5);
    std::vector<uint8_t> out;
    // Of 29 bytes, 24 are taken and give 9; the odd 5 stay with the caller.
    const auto t = Call(s.stream, src, 1000, ACM_STREAMCONVERTF_BLOCKALIGN, out);
    EXPECT_EQ(t.consumed, 3 * kSrcBlock);
    EXPECT_EQ(t.produced, 3 * kDstBlock);
}

TEST(AcmStreamRules, NothingIsWrittenPastTheDestinationLength) {
    Harness s;
    auto src = test::NoiseBytes(10 * kSrcBlock);
    std::vector<uint8_t> out;
    // Room for 8 bytes holds two blocks of 3, so 16 source bytes are taken and the 2 spare bytes
    // stay unused.
    const auto t = Call(s.stream, src, 2 * kDstBlock + 2, ACM_STREAMCONVERTF_BLOCKALIGN, out);
    EXPECT_EQ(t.consumed, 2 * kSrcBlock);
    EXPECT_EQ(t.produced, 2 * kDstBlock);
}

TEST(AcmStreamRules, EndConvertsThePartialBlockAndDrainsOverSeveralCalls) {
    auto src = test::NoiseBytes(5 * kSrcBlock + 3);
    const auto whole = test::FakeBlockEncode(src, kSrcBlock, kDstBlock, kTail);
    // Ample room, one block with a byte to spare, and exactly one block must all give the same
    // bytes.
    for (uint32_t room : {1000u, 4u, 3u}) {
        Harness s;
        std::vector<uint8_t> out;
        std::span<uint8_t> rest(src);
        int calls = 0;
        while (true) {
            const auto t = Call(s.stream, rest, room, ACM_STREAMCONVERTF_END, out);
            rest = rest.subspan(t.consumed);
            ++calls;
            // Both counts must be zero: a call that only hands out the tail consumes nothing, yet
            // the stream is not finished.
            if (t.consumed == 0 && t.produced == 0) {
                break;
            }
            // Keeps a stream that never drains from looping forever.
            ASSERT_LT(calls, 100);
        }
        EXPECT_TRUE(rest.empty());
        EXPECT_EQ(out, whole) << "room " << room;
    }
}

TEST(AcmStreamRules, StartResetsTheCodec) {
    Harness s;
    auto src = test::NoiseBytes(kSrcBlock);
    std::vector<uint8_t> out;
    Call(s.stream, src, 100, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END, out);
    EXPECT_EQ(out.size(), kDstBlock + kTail);
    // Without START the ended stream still converts the block, 3 bytes more, but gives no second
    // tail: 10 + 3 = 13. The START below brings it back, adding 10 for 23.
    Call(s.stream, src, 100, ACM_STREAMCONVERTF_END, out);
    EXPECT_EQ(out.size(), 2 * kDstBlock + kTail); // tail already handed out
    Call(s.stream, src, 100, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END, out);
    EXPECT_EQ(out.size(), 3 * kDstBlock + 2 * kTail);
    EXPECT_EQ(s.codec->resets(), 2);
}

TEST(AcmStreamRules, SizesBothWays) {
    Harness s;
    uint32_t n = 0;
    // 33 bytes count as five blocks, the partial one included: 5 * 3 + 7 = 22.
    EXPECT_EQ(s.stream.Size(4 * kSrcBlock + 1, n, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(n, 5 * kDstBlock + kTail);
    // 14 bytes hold four blocks of 3, so the answer is 32 source bytes; the tail is not set aside.
    EXPECT_EQ(s.stream.Size(4 * kDstBlock + 2, n, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(n, 4 * kSrcBlock);
    EXPECT_EQ(s.stream.Size(1, n, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(n, kSrcBlock); // at least one block
    EXPECT_EQ(s.stream.Size(1, n, 2), MMSYSERR_INVALFLAG);
}

TEST(AcmStreamRules, BadHeadersAndFlagsAreRefused) {
    Harness s;
    ACMSTREAMHEADER h;
    h.cbSrcLength = 4; // no buffer behind it
    EXPECT_EQ(s.stream.Convert(h, 0), MMSYSERR_INVALPARAM);
    // Removes the first fault, so that the refusal below is due to the unknown flag.
    h.cbSrcLength = 0;
    EXPECT_EQ(s.stream.Convert(h, 0x1000), MMSYSERR_INVALFLAG);
}

} // namespace
} // namespace sonabrix

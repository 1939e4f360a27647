#include "platform/ByteQueue.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace sonabrix {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Count(std::size_t n, uint8_t first = 0) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

Bytes Of(std::span<const uint8_t> s) {
    return {s.begin(), s.end()};
}

TEST(ByteQueue, StartsEmptyWithItsWholeCapacityAsRoom) {
    ByteQueue q(16);
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_EQ(q.Capacity(), 16u);
    EXPECT_EQ(q.Room(), 16u);
    EXPECT_TRUE(q.Front().empty());
    EXPECT_EQ(q.Space().size(), 16u);
}

TEST(ByteQueue, DefaultQueueHoldsNothing) {
    ByteQueue q;
    EXPECT_EQ(q.Capacity(), 0u);
    EXPECT_EQ(q.Write(Count(3)), 0u);
    EXPECT_TRUE(q.Empty());
    EXPECT_TRUE(q.Space().empty());
}

TEST(ByteQueue, HandsOutWhatWasWrittenInOrderAcrossReads) {
    ByteQueue q(10);
    ASSERT_EQ(q.Write(Count(7)), 7u);
    Bytes first(3);
    EXPECT_EQ(q.Read(first), 3u);
    EXPECT_EQ(first, Count(3));
    EXPECT_EQ(q.Size(), 4u);
    Bytes rest(10);
    EXPECT_EQ(q.Read(rest), 4u);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 4), Count(4, 3));
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Read(rest), 0u);
}

TEST(ByteQueue, WriteTakesNoMoreThanTheRoom) {
    ByteQueue q(8);
    EXPECT_EQ(q.Write(Count(5)), 5u);
    EXPECT_EQ(q.Write(Count(5, 5)), 3u);
    EXPECT_EQ(q.Room(), 0u);
    EXPECT_EQ(Of(q.Front()), Count(8));
}

// A producer writes into Space and says how much it wrote.
TEST(ByteQueue, CommitQueuesWhatAProducerWroteIntoSpace) {
    ByteQueue q(6);
    const auto space = q.Space();
    ASSERT_EQ(space.size(), 6u);
    space[0] = 40;
    space[1] = 41;
    q.Commit(2);
    EXPECT_EQ(Of(q.Front()), (Bytes{40, 41}));
    EXPECT_EQ(q.Space().size(), 4u);
    // A producer that claims more than it was given queues only the space it had.
    q.Commit(100);
    EXPECT_EQ(q.Size(), 6u);
}

TEST(ByteQueue, ConsumeDropsTheOldestBytesAndNoMoreThanItHolds) {
    ByteQueue q(8);
    q.Write(Count(6));
    q.Consume(2);
    EXPECT_EQ(Of(q.Front()), Count(4, 2));
    q.Consume(50);
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Room(), 8u);
}

// What a consumer left moves to the front when the room behind it is asked for, and keeps its
// order; the queue then holds the new bytes behind it in one piece.
TEST(ByteQueue, LeftBytesMoveToTheFrontWhenRoomIsNeeded) {
    ByteQueue q(8);
    q.Write(Count(8));
    q.Consume(5);
    EXPECT_EQ(q.Room(), 5u);
    const auto space = q.Space();
    EXPECT_EQ(space.size(), 5u);
    EXPECT_EQ(q.Write(Count(5, 100)), 5u);
    Bytes want = Count(3, 5);
    const Bytes added = Count(5, 100);
    want.insert(want.end(), added.begin(), added.end());
    EXPECT_EQ(Of(q.Front()), want);
}

// Asking for no more than is free behind the queued bytes leaves them where they are, so a
// caller's view of them stays valid.
TEST(ByteQueue, SpaceOfAtMostTheFreeTailMovesNothing) {
    ByteQueue q(16);
    q.Write(Count(10));
    q.Consume(4);
    const uint8_t* before = q.Front().data();
    EXPECT_EQ(q.Space(6).size(), 6u);
    EXPECT_EQ(q.Front().data(), before);
    // More than the free tail: the bytes move and the room behind them is all the room.
    EXPECT_EQ(q.Space(7).size(), 10u);
    EXPECT_NE(q.Front().data(), before);
    EXPECT_EQ(Of(q.Front()), Count(6, 4));
}

TEST(ByteQueue, AnEmptiedQueueStartsAtTheFrontAgain) {
    ByteQueue q(8);
    q.Write(Count(6));
    Bytes out(6);
    q.Read(out);
    EXPECT_EQ(q.Space(1).size(), 8u);
}

TEST(ByteQueue, ClearForgetsTheQueuedBytes) {
    ByteQueue q(4);
    q.Write(Count(3));
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Room(), 4u);
    Bytes out(4);
    EXPECT_EQ(q.Read(out), 0u);
}

// Many writes and reads of odd sizes against a plain copy of the stream: nothing lost, nothing
// repeated, and never more queued than the capacity.
TEST(ByteQueue, KeepsAStreamIntactThroughUnevenWritesAndReads) {
    ByteQueue q(37);
    Bytes written;
    Bytes read;
    uint8_t next = 0;
    for (std::size_t i = 0; i < 500; ++i) {
        Bytes chunk(i * 7 % 23);
        for (uint8_t& b : chunk) {
            b = next++;
        }
        const std::size_t taken = q.Write(chunk);
        EXPECT_LE(q.Size(), q.Capacity());
        written.insert(written.end(), chunk.begin(),
                       chunk.begin() + static_cast<std::ptrdiff_t>(taken));
        Bytes out(i * 5 % 19);
        const std::size_t got = q.Read(out);
        read.insert(read.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
    }
    Bytes out(q.Size());
    q.Read(out);
    read.insert(read.end(), out.begin(), out.end());
    EXPECT_EQ(read, written);
    EXPECT_GT(written.size(), 1000u);
}

} // namespace
} // namespace sonabrix

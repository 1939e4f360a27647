/*
 * Turns source blocks into fixed-size output blocks, then releases the tail once the stream ends.
 * Convert remembers only how much tail is left; source it could not use shows in the consumed
 * count, for the caller to offer again. FakeBlockEncode makes the same bytes in one pass through
 * the shared EncodeBlock, as a reference for tests.
 */
#include "FakeBlockCodec.h"

#include <algorithm>
#include <vector>

namespace sonabrix::test {
namespace {

// Longer output wraps round to the block's start, shorter output drops the rest. The block must
// not be empty.
void EncodeBlock(std::span<const uint8_t> block, std::span<uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = block[i % block.size()];
    }
}

} // namespace

// A partial block counts as whole: 10 bytes, blocks of 4 to 2 and a tail of 3 give 3 * 2 + 3 = 9.
uint64_t FakeBlockCodec::DestinationBound(uint64_t srcBytes) const {
    return (srcBytes + srcBlock_ - 1) / srcBlock_ * dstBlock_ + tail_;
}

// Rounds down, but never below one block.
uint64_t FakeBlockCodec::SourceFor(uint64_t dstBytes) const {
    return std::max<uint64_t>(1, dstBytes / dstBlock_) * srcBlock_;
}

Transfer FakeBlockCodec::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    Transfer t;
    std::vector<uint8_t> block(srcBlock_);
    while (dst.size() - t.produced >= dstBlock_) {
        const std::size_t left = src.size() - t.consumed;
        if (left == 0 || (left < srcBlock_ && !end)) {
            break;
        }
        const std::size_t take = std::min<std::size_t>(left, srcBlock_);
        std::fill(block.begin(), block.end(), 0);
        std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(t.consumed), take, block.begin());
        EncodeBlock(block, dst.subspan(t.produced, dstBlock_));
        t.consumed += take;
        t.produced += dstBlock_;
    }
    // A short destination takes part of the tail; tailLeft_ keeps the rest for the next call.
    if (end && t.consumed == src.size()) {
        const std::size_t n = std::min<std::size_t>(tailLeft_, dst.size() - t.produced);
        std::fill_n(dst.begin() + static_cast<std::ptrdiff_t>(t.produced), n, 0xEE);
        t.produced += n;
        tailLeft_ -= static_cast<uint32_t>(n);
    }
    return t;
}

std::vector<uint8_t> FakeBlockEncode(std::span<const uint8_t> src, uint32_t srcBlock,
                                     uint32_t dstBlock, uint32_t tail) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(srcBlock);
    for (std::size_t at = 0; at < src.size(); at += srcBlock) {
        std::fill(block.begin(), block.end(), 0);
        const std::size_t take = std::min<std::size_t>(srcBlock, src.size() - at);
        std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(at), take, block.begin());
        std::vector<uint8_t> encoded(dstBlock);
        EncodeBlock(block, encoded);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    out.insert(out.end(), tail, 0xEE);
    return out;
}

} // namespace sonabrix::test

/*
 * Fits a codec's block-by-block conversion to caller buffers of other sizes. Convert first drains
 * the held-back output, then passes runs of whole blocks to ConvertBlocks straight into the
 * caller's buffer, and uses a single ConvertBlock for a short last block or for room smaller than
 * one block. The queue and the codec keep state between calls, so Reset clears both before an
 * unrelated stream.
 */
#include "codecs/BlockStream.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {

BlockStream::BlockStream(uint32_t sourceBlock, uint32_t destinationBlock)
    : sourceBlock_(sourceBlock), destinationBlock_(destinationBlock), held_(destinationBlock) {}

uint64_t BlockStream::DestinationBound(uint64_t srcBytes) const {
    // With blocks of 36 bytes in and 130 out, 100 source bytes give 2 x 130 plus
    // ShortBlockOutput(28).
    const uint64_t whole = SaturatingMul(srcBytes / sourceBlock_, destinationBlock_);
    const uint64_t rest = srcBytes % sourceBlock_;
    const uint64_t tail = rest == 0 ? 0 : ShortBlockOutput(rest);
    return SaturatingAdd(whole, tail);
}

uint64_t BlockStream::SourceFor(uint64_t dstBytes) const {
    // At least one block, since output too large for the destination can be held back.
    return SaturatingMul(std::max<uint64_t>(1, dstBytes / destinationBlock_), sourceBlock_);
}

void BlockStream::Reset() {
    held_.Clear();
    ResetCodec();
}

void BlockStream::ConvertBlocks(std::span<const uint8_t> in, std::span<uint8_t> out) {
    for (std::size_t b = 0; b * sourceBlock_ < in.size(); ++b) {
        ConvertBlock(in.subspan(b * sourceBlock_, sourceBlock_),
                     out.subspan(b * destinationBlock_, destinationBlock_));
    }
}

Transfer BlockStream::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    Transfer t;
    if (!Ready()) {
        return t;
    }
    t.produced = held_.Read(dst);
    // Held bytes precede newly converted ones in the stream, so nothing more is converted until
    // they are gone.
    while (held_.Empty() && t.produced < dst.size()) {
        const std::size_t left = src.size() - t.consumed;
        if (left == 0 || (!end && left < BlocksAtOnce() * sourceBlock_)) {
            break;
        }
        const auto room = dst.subspan(t.produced);
        const std::size_t whole = std::min(left / sourceBlock_, room.size() / destinationBlock_);
        if (whole > 0) {
            ConvertBlocks(src.subspan(t.consumed, whole * sourceBlock_),
                          room.first(whole * destinationBlock_));
            t.consumed += whole * sourceBlock_;
            t.produced += whole * destinationBlock_;
            continue;
        }
        // Before the end at least one whole block is left here, so a shorter one is passed only at
        // the end.
        const auto in = src.subspan(t.consumed, std::min<std::size_t>(left, sourceBlock_));
        t.consumed += in.size();
        if (room.size() >= destinationBlock_) {
            t.produced += ConvertBlock(in, room.first(destinationBlock_));
        } else {
            held_.Commit(ConvertBlock(in, held_.Space()));
            t.produced += held_.Read(room);
        }
    }
    return t;
}

} // namespace sonabrix

/*
 * Sizes and runs a conversion in whole frames: the size queries turn byte counts into frames and
 * back, and Convert hands ConvertFrames as many frames as both buffers hold. Both frame sizes are
 * divisors, so neither may be zero.
 */
#include "codecs/FrameConversion.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {

FrameConversion::FrameConversion(uint32_t sourceFrame, uint32_t destinationFrame, uint8_t silence)
    : sourceFrame_(sourceFrame), destinationFrame_(destinationFrame), silence_(silence),
      padded_(sourceFrame) {}

uint64_t FrameConversion::DestinationBound(uint64_t srcBytes) const {
    // A cut last frame gives a whole one.
    const uint64_t frames = srcBytes / sourceFrame_ + (srcBytes % sourceFrame_ != 0);
    return SaturatingMul(frames, destinationFrame_);
}

uint64_t FrameConversion::SourceFor(uint64_t dstBytes) const {
    // Asks for at least one source frame, even when dstBytes is smaller than a destination frame.
    return SaturatingMul(std::max<uint64_t>(dstBytes / destinationFrame_, 1), sourceFrame_);
}

Transfer FrameConversion::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    const std::size_t whole = src.size() / sourceFrame_;
    const std::size_t room = dst.size() / destinationFrame_;
    const std::size_t frames = std::min(whole, room);
    ConvertFrames(src, dst, frames);
    Transfer t{frames * sourceFrame_, frames * destinationFrame_};
    // Without room for one more output frame the tail stays unconsumed. With 4-byte frames
    // becoming 8-byte ones, 10 source bytes and room for 24 give two frames, then 2 bytes and 2 of
    // silence make a third: consumed 10, produced 24.
    if (end && frames == whole && t.consumed < src.size() && room > frames) {
        std::fill(padded_.begin(), padded_.end(), silence_);
        std::copy(src.begin() + static_cast<std::ptrdiff_t>(t.consumed), src.end(),
                  padded_.begin());
        ConvertFrames(padded_, dst.subspan(t.produced), 1);
        t.consumed = src.size();
        t.produced += destinationFrame_;
    }
    return t;
}

} // namespace sonabrix

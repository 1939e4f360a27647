/*
 * Splits a stream into whole coded blocks and hands the block decoder as many as both buffers can
 * take. The sizes fixed in the constructor serve the two estimates as well as Convert. Nothing is
 * carried from one call to the next: input that was not decoded is left out of the consumed count.
 */
#include "codecs/msadpcm/MsAdpcmDecoding.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix::msadpcm {

MsAdpcmDecoding::MsAdpcmDecoding(MsAdpcmFormat format, LaneDecoder lanes)
    : decoder_(std::move(format), lanes), blockBytes_(decoder_.Format().blockAlign),
      frameBytes_(2u * decoder_.Format().channels),
      pcmBlockBytes_(frameBytes_ * decoder_.Format().samplesPerBlock) {}

uint64_t MsAdpcmDecoding::DestinationBound(uint64_t srcBytes) const {
    const uint64_t whole = SaturatingMul(srcBytes / blockBytes_, pcmBlockBytes_);
    const uint64_t tail = decoder_.Format().FramesIn(srcBytes % blockBytes_) * frameBytes_;
    return SaturatingAdd(whole, tail);
}

uint64_t MsAdpcmDecoding::SourceFor(uint64_t dstBytes) const {
    return SaturatingMul(std::max<uint64_t>(1, dstBytes / pcmBlockBytes_), blockBytes_);
}

Transfer MsAdpcmDecoding::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    const std::size_t whole = src.size() / blockBytes_;
    const std::size_t blocks = std::min(whole, dst.size() / pcmBlockBytes_);
    decoder_.DecodeBlocks(src.first(blocks * blockBytes_), dst.first(blocks * pcmBlockBytes_));
    Transfer t{blocks * blockBytes_, blocks * pcmBlockBytes_};
    const std::size_t tail = src.size() - t.consumed;
    // Before the end, a tail may be a block still arriving, so it stays unconsumed. At the end,
    // one shorter than the header yields 0 frames but still counts as consumed.
    if (end && blocks == whole && tail > 0) {
        const std::size_t bytes = decoder_.Format().FramesIn(tail) * frameBytes_;
        if (dst.size() - t.produced >= bytes) {
            decoder_.Decode(src.subspan(t.consumed), dst.subspan(t.produced, bytes));
            t.consumed = src.size();
            t.produced += bytes;
        }
    }
    return t;
}

} // namespace sonabrix::msadpcm

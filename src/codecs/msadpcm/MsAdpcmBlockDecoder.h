// Decodes Microsoft ADPCM blocks, or the first part of one, to 16-bit PCM by the published
// algorithm: the predictor sum divided by 256 truncating toward zero.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/msadpcm/MsAdpcmDecodeLanes.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"

namespace sonabrix::msadpcm {

class MsAdpcmBlockDecoder {
public:
    // Whole blocks go through `lanes` several at a time, or one by one when it is nullptr.
    explicit MsAdpcmBlockDecoder(MsAdpcmFormat format,
                                 LaneDecoder lanes = LaneDecoderForThisProcessor());

    const MsAdpcmFormat& Format() const { return format_; }
    // Writes format.FramesIn(block.size()) frames of little-endian samples into pcm, which holds
    // at least that many. A channel whose predictor index is not below the number of pairs
    // decodes as silence.
    void Decode(std::span<const uint8_t> block, std::span<uint8_t> pcm) const;
    // Decodes the whole blocks of `blocks`, samplesPerBlock frames each, into pcm, which holds
    // them; the same bytes as Decode block by block.
    void DecodeBlocks(std::span<const uint8_t> blocks, std::span<uint8_t> pcm) const;

private:
    // Puts the block in the groups' place `place`, its first two frames written, unless one of
    // its channels is silent or has a pair whose sums could leave 32 bits.
    bool Place(std::span<const uint8_t> block, std::span<uint8_t> pcm,
               std::span<LaneGroup, kLaneGroups> groups, std::size_t place) const;

    MsAdpcmFormat format_;
    LaneDecoder lanes_;
};

} // namespace sonabrix::msadpcm

// Decodes one Microsoft ADPCM block, or the first part of one, to 16-bit PCM by the published
// algorithm: the predictor sum divided by 256 truncating toward zero.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/msadpcm/MsAdpcmFormat.h"

namespace sonabrix::msadpcm {

class MsAdpcmBlockDecoder {
public:
    explicit MsAdpcmBlockDecoder(MsAdpcmFormat format);

    const MsAdpcmFormat& Format() const { return format_; }
    // Writes format.FramesIn(block.size()) frames of little-endian samples into pcm, which holds
    // at least that many. A channel whose predictor index is not below the number of pairs
    // decodes as silence.
    void Decode(std::span<const uint8_t> block, std::span<uint8_t> pcm) const;

private:
    MsAdpcmFormat format_;
};

} // namespace sonabrix::msadpcm

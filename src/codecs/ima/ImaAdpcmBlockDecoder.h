// Decodes IMA ADPCM blocks into interleaved 16-bit little-endian PCM. Each block starts afresh
// from its headers, so the decoder keeps no state between blocks.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/ima/ImaAdpcmFormat.h"

namespace sonabrix {

class ImaAdpcmBlockDecoder {
public:
    explicit ImaAdpcmBlockDecoder(const ImaAdpcmFormat& format) : format_(format) {}

    // Decodes a block, or the whole groups of a block cut short, into pcm (room for
    // format.FramesIn(block.size()) frames); returns the bytes written. A step index above 88
    // is taken as 88.
    std::size_t Decode(std::span<const uint8_t> block, std::span<uint8_t> pcm) const;

private:
    ImaAdpcmFormat format_;
};

} // namespace sonabrix

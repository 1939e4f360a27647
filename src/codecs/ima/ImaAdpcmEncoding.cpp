/*
 * Feeds PCM blocks to the block encoder, first completing a short one in a buffer of exactly one
 * block.
 */
#include "codecs/ima/ImaAdpcmEncoding.h"

#include <algorithm>

namespace sonabrix {

ImaAdpcmEncoding::ImaAdpcmEncoding(const ImaAdpcmFormat& format, EncoderQuality quality,
                                   const ima::SearchKernels& kernels)
    : BlockStream(format.PcmBlockBytes(), format.blockAlign), format_(format),
      encoder_(format, quality, kernels), padded_(format.PcmBlockBytes()) {}

std::size_t ImaAdpcmEncoding::ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) {
    auto pcm = in;
    if (in.size() < padded_.size()) {
        // The fill runs to the buffer's end, so no samples of an earlier short block remain. Zero
        // is silence in signed 16-bit PCM.
        std::fill(std::copy(in.begin(), in.end(), padded_.begin()), padded_.end(), uint8_t{0});
        pcm = padded_;
    }
    encoder_.Encode(pcm, out);
    return format_.blockAlign;
}

} // namespace sonabrix

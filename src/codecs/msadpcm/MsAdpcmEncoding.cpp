/*
 * Feeds PCM blocks to the encoder, filling up a short one first so that the encoder gets a full
 * block.
 */
#include "codecs/msadpcm/MsAdpcmEncoding.h"

#include <algorithm>

namespace sonabrix::msadpcm {
namespace {

uint32_t PcmBlockBytes(const MsAdpcmFormat& format) {
    return 2u * format.channels * format.samplesPerBlock;
}

} // namespace

// The base takes its sizes before format is moved away; padded_ then has to ask encoder_ for them.
MsAdpcmEncoding::MsAdpcmEncoding(MsAdpcmFormat format, EncoderQuality quality,
                                 const SearchKernels& kernels)
    : BlockStream(PcmBlockBytes(format), format.blockAlign),
      encoder_(std::move(format), kernels, quality), padded_(PcmBlockBytes(encoder_.Format())) {}

std::size_t MsAdpcmEncoding::ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) {
    auto pcm = in;
    if (in.size() < padded_.size()) {
        // The fill also clears samples left from an earlier short block.
        std::fill(std::copy(in.begin(), in.end(), padded_.begin()), padded_.end(), uint8_t{0});
        pcm = padded_;
    }
    encoder_.Encode(pcm, out);
    return encoder_.Format().blockAlign;
}

} // namespace sonabrix::msadpcm

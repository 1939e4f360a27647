/*
 * Hands each block to the block decoder, with BlockStream told one block's compressed and PCM
 * sizes.
 */
#include "codecs/ima/ImaAdpcmDecoding.h"

namespace sonabrix {

ImaAdpcmDecoding::ImaAdpcmDecoding(const ImaAdpcmFormat& format)
    : BlockStream(format.blockAlign, format.PcmBlockBytes()), format_(format), decoder_(format) {}

std::size_t ImaAdpcmDecoding::ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) {
    return decoder_.Decode(in, out);
}

// Counts 2 bytes per sample, and gives 0 when the bytes do not fill the header.
uint64_t ImaAdpcmDecoding::ShortBlockOutput(uint64_t bytes) const {
    return uint64_t{format_.FramesIn(bytes)} * format_.channels * 2;
}

} // namespace sonabrix

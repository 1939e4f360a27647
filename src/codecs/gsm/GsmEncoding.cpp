#include "codecs/gsm/GsmEncoding.h"

#include <algorithm>

#include "platform/Bytes.h"

namespace sonabrix {

GsmEncoding::GsmEncoding() : GsmStream(kGsmPcmBlockBytes, kGsmBlockBytes) {}

std::size_t GsmEncoding::ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) {
    std::fill(std::ranges::copy(in, pcm_.begin()).out, pcm_.end(), uint8_t{0});
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        samples_[i] = static_cast<gsm_signal>(ReadLE16(pcm_, 2 * i));
    }
    // The first frame takes 32 bytes and the low half of the 33rd, the second frame the high half
    // and the 32 bytes after. libgsm carries that half byte over: the second frame is written
    // from byte 32 on, over the 33rd byte of the first.
    Library().encode(State(), samples_.data(), out.data());
    Library().encode(State(), samples_.data() + kGsmSamplesPerFrame,
                     out.data() + kGsmFirstFrameBytes - 1);
    return kGsmBlockBytes;
}

} // namespace sonabrix

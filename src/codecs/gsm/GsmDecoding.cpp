#include "codecs/gsm/GsmDecoding.h"

#include <algorithm>

#include "platform/Bytes.h"

namespace sonabrix {

GsmDecoding::GsmDecoding() : GsmStream(kGsmBlockBytes, kGsmPcmBlockBytes) {}

std::size_t GsmDecoding::ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) {
    const std::size_t frames = in.size() >= kGsmBlockBytes        ? 2
                               : in.size() >= kGsmFirstFrameBytes ? 1
                                                                  : 0;
    std::ranges::copy(in, block_.begin());
    // The first frame is read from 33 bytes, libgsm keeping the half byte of the last one that
    // starts the second; the second is read from the 32 bytes after them.
    const std::array<std::size_t, 2> frameAt = {0, kGsmFirstFrameBytes};
    for (std::size_t f = 0; f < frames; ++f) {
        gsm_signal* pcm = samples_.data() + f * kGsmSamplesPerFrame;
        // A frame libgsm refuses is silence rather than what the buffer held before.
        if (Library().decode(State(), block_.data() + frameAt[f], pcm) != 0) {
            std::fill_n(pcm, kGsmSamplesPerFrame, gsm_signal{0});
        }
    }
    const std::size_t samples = frames * kGsmSamplesPerFrame;
    for (std::size_t i = 0; i < samples; ++i) {
        WriteLE16(out, 2 * i, static_cast<uint16_t>(samples_[i]));
    }
    return samples * 2;
}

uint64_t GsmDecoding::ShortBlockOutput(uint64_t bytes) const {
    return bytes >= kGsmFirstFrameBytes ? kGsmSamplesPerFrame * 2 : 0;
}

} // namespace sonabrix

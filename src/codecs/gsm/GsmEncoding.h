// 16-bit PCM to GSM 6.10 of the same rate, mono, block by block through libgsm: 320 samples a
// block, the last one completed with silence at the end of the stream.
#pragma once

#include <array>

#include "codecs/gsm/GsmFormat.h"
#include "codecs/gsm/GsmStream.h"

namespace sonabrix {

class GsmEncoding final : public GsmStream {
public:
    GsmEncoding();

private:
    std::size_t ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) override;
    uint64_t ShortBlockOutput(uint64_t /*bytes*/) const override { return kGsmBlockBytes; }

    std::array<uint8_t, kGsmPcmBlockBytes> pcm_{}; // the block's bytes, silence after a short one
    std::array<gsm_signal, kGsmSamplesPerBlock> samples_{};
};

} // namespace sonabrix

// GSM 6.10 to 16-bit PCM of the same rate, mono, block by block through libgsm. A last block cut
// short gives the 160 samples of its first frame when it holds the frame's 33 bytes, and nothing
// otherwise.
#pragma once

#include <array>

#include "codecs/gsm/GsmFormat.h"
#include "codecs/gsm/GsmStream.h"

namespace sonabrix {

class GsmDecoding final : public GsmStream {
public:
    GsmDecoding();

private:
    std::size_t ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) override;
    uint64_t ShortBlockOutput(uint64_t bytes) const override;

    // libgsm takes the frames through a pointer to modifiable bytes: it reads a copy.
    std::array<gsm_byte, kGsmBlockBytes> block_{};
    std::array<gsm_signal, kGsmSamplesPerBlock> samples_{};
};

} // namespace sonabrix

// Builds the format record of uncompressed PCM.
#pragma once

#include <array>
#include <cstdint>

namespace sonabrix {

// 20 bytes: an 18-byte PCM record (cbSize 0) and two zero bytes; callers copy 18 or 20.
using PcmFormatBytes = std::array<uint8_t, 20>;

// Block align is bits / 8 x channels rounded half to even (12 bits mono gives 2, 4 bits and
// 5 channels give 2); bytes per second is block align x rate, saturated to the field's range.
PcmFormatBytes MakePCMFormat(int32_t sampleRate, int16_t channels, int16_t bitsPerSample);

} // namespace sonabrix

// The standard formats of the MPEG Layer-3 codec: every constant bit rate that LAME encodes at
// each MPEG sample rate, mono and stereo, named like "128 kBit/s, 44.100 kHz, Stereo".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

// The bit rates in kbit/s, ascending: MPEG-1 rates 32 to 320; MPEG-2 rates 8 to 160; MPEG-2.5
// rates 8 to 64, where LAME goes no higher although the format allows up to 160. Empty for a
// rate that is not an MPEG rate.
std::span<const uint32_t> Mp3BitRates(uint32_t rate);

bool IsMp3StandardBitRate(uint32_t rate, uint32_t kbps);

std::string Mp3FormatName(uint32_t kbps, uint32_t rate, uint16_t channels);

FormatInfo Mp3StandardFormat(uint32_t rate, uint16_t channels, uint32_t kbps);

// In enumeration order: by rate, then by bit rate, each mono then stereo.
std::vector<FormatInfo> Mp3StandardFormats();

} // namespace sonabrix

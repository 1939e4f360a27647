// The MPEG Layer-3 format suggested for a plain PCM source: 128 kbit/s for stereo and 64 kbit/s
// for mono at the source's rate when it is an MPEG rate, else at the nearest MPEG rate (the lower
// of two equally near); where LAME offers less at that rate (stereo below 16000 Hz), its highest
// bit rate. More than two channels are suggested stereo.
#pragma once

#include <span>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

// Empty for a source that is not plain PCM of some rate and channels.
std::vector<FormatInfo> SuggestMp3(std::span<const uint8_t> source);

} // namespace sonabrix

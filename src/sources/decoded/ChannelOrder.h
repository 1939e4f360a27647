// Vorbis and Opus (channel mapping family 1) order the channels of 3 to 8 channels otherwise
// than WAVE files do (centre second, LFE last): the permutation that gives the WAVE order.
#pragma once

#include <cstdint>
#include <span>

namespace sonabrix {

// For each channel of the WAVE order, the Vorbis channel that goes there; the identity for 1,
// 2 and more than 8 channels.
//   order: at least `channels` entries, filled.
void VorbisToWaveOrder(int channels, std::span<int> order);

} // namespace sonabrix

// Decoded float samples appended as the little-endian 32-bit floats of a WAVE file, channels
// interleaved in the WAVE order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

// One plane of `frames` samples a channel (libvorbisfile's shape).
//   order: for each channel of the output, the plane it is taken from.
void AppendPlanarFloats(std::span<const float* const> planes, std::size_t frames,
                        std::span<const int> order, std::vector<uint8_t>& out);

// Frames of interleaved samples (libopusfile's shape).
//   order: for each channel of the output, the channel of the frame it is taken from.
void AppendInterleavedFloats(std::span<const float> samples, std::span<const int> order,
                             std::vector<uint8_t>& out);

} // namespace sonabrix

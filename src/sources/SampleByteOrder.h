// Turning big-endian samples little-endian: a RIFX file stores each integer or float sample
// most significant byte first, and every converter reads them least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sonabrix {

// Reverses the bytes of each whole sample of `bytes`, in place; a last partial sample is kept
// as it is.
//   bytes: samples, the first starting at bytes[0]; width: a sample's bytes, 1 to 8.
void ReverseSamples(std::span<uint8_t> bytes, std::size_t width);

} // namespace sonabrix

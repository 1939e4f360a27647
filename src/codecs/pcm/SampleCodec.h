// Linear PCM samples as doubles in units of full scale, and back: the rounding and clipping of
// every general conversion. The integer fast paths compute the same values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sonabrix {

// One sample of `bits` (8 unsigned, 16/24/32 signed little-endian) at `at`; the caller keeps
// at + bits / 8 within the buffer.
inline double DecodeSample(std::span<const uint8_t> b, std::size_t at, uint16_t bits) {
    switch (bits) {
    case 8:
        return (static_cast<int>(b[at]) - 128) / 128.0;
    case 16:
        return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8))) / 32768.0;
    case 24: {
        const auto u = static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                       (static_cast<uint32_t>(b[at + 2]) << 16);
        // Moving the sign bit to the top and dividing by 2^31 sign-extends exactly.
        return static_cast<int32_t>(u << 8) / 2147483648.0;
    }
    default: {
        const auto u = static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                       (static_cast<uint32_t>(b[at + 2]) << 16) |
                       (static_cast<uint32_t>(b[at + 3]) << 24);
        return static_cast<int32_t>(u) / 2147483648.0;
    }
    }
}

// x clipped to [lo, hi].
inline double Clip(double x, double lo, double hi) {
    return std::min(std::max(x, lo), hi);
}

// floor(x) for x already clipped to the int range; a cast and a correction are much cheaper than
// a call to floor.
inline int FloorToInt(double x) {
    const int i = static_cast<int>(x);
    return i - (static_cast<double>(i) > x ? 1 : 0);
}

// Writes v as an 8-bit (unsigned) or 16-bit sample: the nearest step, halves upward, clipped to
// the range of the target. Clipping before flooring gives the same result, the bounds being whole.
inline void EncodeSample(double v, std::span<uint8_t> b, std::size_t at, uint16_t bits) {
    if (bits == 8) {
        b[at] = static_cast<uint8_t>(FloorToInt(Clip(v * 128.0 + 0.5, -128.0, 127.0)) + 128);
        return;
    }
    const int s = FloorToInt(Clip(v * 32768.0 + 0.5, -32768.0, 32767.0));
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(s));
    b[at] = static_cast<uint8_t>(u);
    b[at + 1] = static_cast<uint8_t>(u >> 8);
}

} // namespace sonabrix

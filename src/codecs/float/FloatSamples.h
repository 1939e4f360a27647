// IEEE float samples and linear PCM samples, one at a time. Full scale is 2^(bits-1) either way:
// float to PCM scales, rounds to the nearest step with ties to even and clips (NaN gives
// silence), which is how ffmpeg converts; PCM to float divides exactly, so 8, 16 and 24 bits
// come back unchanged.
//
// The readers and writers take a pointer into a buffer whose bounds the caller has checked:
// byte by byte little-endian access through a pointer compiles to single loads and stores.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace sonabrix::floatpcm {

inline float ReadFloat32(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return std::bit_cast<float>(u);
}

inline double ReadFloat64(const uint8_t* p) {
    uint64_t u = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        u |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return std::bit_cast<double>(u);
}

inline void WriteFloat32(float v, uint8_t* p) {
    const auto u = std::bit_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// v x 2^(bits-1) as the nearest integer, ties to even, clipped to the signed range of `bits`;
// NaN gives 0. Scaling by a power of two is exact, so rounding happens once, as in ffmpeg's
// conversion.
template <unsigned Bits> int32_t ToInteger(double v) {
    constexpr double kScale = static_cast<double>(uint64_t{1} << (Bits - 1));
    // Adding 1.5 x 2^52 leaves no fraction bits: the sum is rounded in the default mode, to
    // the nearest with ties to even, which holds for any |y| below 2^51.
    constexpr double kRound = 6755399441055744.0;
    double y = v * kScale;
    y = y == y ? y : 0.0;
    y = std::min(std::max(y, -kScale), kScale - 1.0);
    return static_cast<int32_t>((y + kRound) - kRound);
}

inline void WriteFloat64(double v, uint8_t* p) {
    const auto u = std::bit_cast<uint64_t>(v);
    for (std::size_t i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(u >> (8 * i));
    }
}

// One PCM sample of `Bits`: 8 unsigned, 16, 24 or 32 signed little-endian.
template <unsigned Bits> void WritePcm(int32_t s, uint8_t* p) {
    if constexpr (Bits == 8) {
        p[0] = static_cast<uint8_t>(s + 128);
    } else {
        const auto u = static_cast<uint32_t>(s);
        for (std::size_t i = 0; i < Bits / 8; ++i) {
            p[i] = static_cast<uint8_t>(u >> (8 * i));
        }
    }
}

template <unsigned Bits> int32_t ReadPcm(const uint8_t* p) {
    if constexpr (Bits == 8) {
        return static_cast<int32_t>(p[0]) - 128;
    } else {
        uint32_t u = 0;
        for (std::size_t i = 0; i < Bits / 8; ++i) {
            u |= static_cast<uint32_t>(p[i]) << (8 * i + 32 - Bits);
        }
        // Built in the top bits, so the arithmetic shift sign-extends.
        return static_cast<int32_t>(u) >> (32 - Bits);
    }
}

// s / 2^(bits-1): exact for up to 24 bits; 32-bit samples round once to float's 24-bit
// mantissa, ties to even.
template <unsigned Bits> float ToFloat(int32_t s) {
    constexpr float kStep = 1.0f / static_cast<float>(uint64_t{1} << (Bits - 1));
    return static_cast<float>(s) * kStep;
}

} // namespace sonabrix::floatpcm

// Runs of linear PCM samples as values in units of full scale, and back: the rounding and
// clipping of every general conversion. The integer fast paths compute the same values.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sonabrix {

// out.size() samples of `bits` (8 unsigned, 16/24/32/64 signed little-endian) from src, which
// holds at least out.size() x bits / 8 bytes. Every 8- and 16-bit value is exact in float and
// double, and every 24- and 32-bit one in double; they round once in float, as the exact double
// would when narrowed. 64-bit ones round once to the type.
template <typename T>
void DecodeSamples(std::span<const uint8_t> src, uint16_t bits, std::span<T> out) {
    const std::size_t n = out.size();
    switch (bits) {
    case 8:
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<T>(static_cast<int>(src[i]) - 128) * T(1.0 / 128);
        }
        break;
    case 16:
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 2 * i;
            const auto u = static_cast<uint16_t>(src[at] | (src[at + 1] << 8));
            out[i] = static_cast<T>(static_cast<int16_t>(u)) * T(1.0 / 32768);
        }
        break;
    case 24:
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 3 * i;
            const auto u = static_cast<uint32_t>(src[at]) |
                           (static_cast<uint32_t>(src[at + 1]) << 8) |
                           (static_cast<uint32_t>(src[at + 2]) << 16);
            // Moving the sign bit to the top and scaling by 2^-31 sign-extends exactly.
            out[i] = static_cast<T>(static_cast<int32_t>(u << 8)) * T(1.0 / 2147483648.0);
        }
        break;
    case 64:
        for (std::size_t i = 0; i < n; ++i) {
            uint64_t u = 0;
            for (std::size_t b = 0; b < 8; ++b) {
                u |= static_cast<uint64_t>(src[8 * i + b]) << (8 * b);
            }
            out[i] = static_cast<T>(static_cast<int64_t>(u)) * T(1.0 / 9223372036854775808.0);
        }
        break;
    default:
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 4 * i;
            const auto u = static_cast<uint32_t>(src[at]) |
                           (static_cast<uint32_t>(src[at + 1]) << 8) |
                           (static_cast<uint32_t>(src[at + 2]) << 16) |
                           (static_cast<uint32_t>(src[at + 3]) << 24);
            out[i] = static_cast<T>(static_cast<int32_t>(u)) * T(1.0 / 2147483648.0);
        }
        break;
    }
}

// floor(y + 1/2) for y within the int range, without the rounding that the sum may bring: the
// fraction left by truncation is exact. A cast and two comparisons cost much less than a call to
// floor, and they vectorise.
template <typename T> int RoundHalfUp(T y) {
    const int i = static_cast<int>(y);
    const T fraction = y - static_cast<T>(i);
    return i + (fraction >= T(0.5) ? 1 : 0) - (fraction < T(-0.5) ? 1 : 0);
}

// 24- or 32-bit samples of EncodeSamples, computed in double, where every step is exact.
template <typename T>
void EncodeWideSamples(std::span<const T> in, uint16_t bits, std::span<uint8_t> dst) {
    const double scale = bits == 24 ? 8388608.0 : 2147483648.0;
    const std::size_t bytes = bits / 8u;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double y = std::min(std::max(static_cast<double>(in[i]) * scale, -scale), scale - 1);
        const auto u = static_cast<uint32_t>(RoundHalfUp(y));
        for (std::size_t b = 0; b < bytes; ++b) {
            dst[bytes * i + b] = static_cast<uint8_t>(u >> (8 * b));
        }
    }
}

// Writes in as 8-bit (unsigned), 16, 24 or 32-bit samples into dst, which holds at least
// in.size() x bits / 8 bytes: the nearest step, halves upward, clipped to the range of the
// target. The bounds being whole, clipping before rounding gives the same result, and every step
// is exact in float and double alike (24 and 32 bits are computed in double).
template <typename T>
void EncodeSamples(std::span<const T> in, uint16_t bits, std::span<uint8_t> dst) {
    if (bits > 16) {
        EncodeWideSamples(in, bits, dst);
        return;
    }
    // Clipping and rounding in separate loops over a block, so that each of them vectorises.
    constexpr std::size_t kBlock = 256;
    std::array<T, kBlock> steps;
    const T scale = bits == 8 ? T(128) : T(32768);
    for (std::size_t at = 0; at < in.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, in.size() - at);
        for (std::size_t i = 0; i < n; ++i) {
            steps[i] = std::min(std::max(in[at + i] * scale, -scale), scale - 1);
        }
        if (bits == 8) {
            for (std::size_t i = 0; i < n; ++i) {
                dst[at + i] = static_cast<uint8_t>(RoundHalfUp(steps[i]) + 128);
            }
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto u = static_cast<uint16_t>(RoundHalfUp(steps[i]));
            dst[2 * (at + i)] = static_cast<uint8_t>(u);
            dst[2 * (at + i) + 1] = static_cast<uint8_t>(u >> 8);
        }
    }
}

// The resampler's planes from and to 16-bit frames of one or two channels, in one pass each and
// four or eight frames a step where the processor has SSE2; the same values as DecodeSamples and
// EncodeSamples of the interleaved samples.

// Frames of src into first and, for stereo, second; second is empty for mono. first.size() frames.
void DecodeFrames16(std::span<const uint8_t> src, std::span<float> first, std::span<float> second);
// Stereo frames of src into one plane, the mean of each frame's two samples: exact in float, so
// the same value as the mean of DecodeSamples<double> narrowed.
void DecodeMeans16(std::span<const uint8_t> src, std::span<float> plane);
// first and, for stereo, second as frames into dst; second is empty for mono. The same plane as
// first and second gives mono copied to both channels.
void EncodeFrames16(std::span<const float> first, std::span<const float> second,
                    std::span<uint8_t> dst);

// dst.size() / 2 samples of 24 bits from src as 16-bit ones: floor(s / 256 + 1/2) clipped at the
// top, what the general arithmetic gives, in integers.
void Narrow24To16(std::span<const uint8_t> src, std::span<uint8_t> dst);

// dst.size() / 4 samples of 64 bits from src as 32-bit ones: floor(s / 2^32 + 1/2) clipped at the
// top, in integers, which the general arithmetic in double cannot give for every sample.
void Narrow64To32(std::span<const uint8_t> src, std::span<uint8_t> dst);

} // namespace sonabrix

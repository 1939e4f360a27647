// The serial number of an Ogg stream drawn from its first audio (FNV-1a over the samples'
// bits): the same input makes the same file, and files of different audio chain with serials of
// their own, as Ogg asks.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace sonabrix {

inline constexpr uint32_t kSerialSeed = 2166136261u;

// Folds the samples into `hash`; start from kSerialSeed.
inline uint32_t SerialOf(std::span<const float> samples, uint32_t hash = kSerialSeed) {
    constexpr uint32_t kPrime = 16777619u;
    for (const float s : samples) {
        const auto word = std::bit_cast<uint32_t>(s);
        for (int i = 0; i < 4; ++i) {
            hash = (hash ^ ((word >> (8 * i)) & 0xFFu)) * kPrime;
        }
    }
    return hash;
}

} // namespace sonabrix

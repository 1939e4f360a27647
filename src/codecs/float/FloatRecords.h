// The records the float codec reads: IEEE float (the float tag, or the extensible record with
// the float subformat) and the linear PCM on the other side of its conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix {

struct SampleLayout {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0; // per sample: 32 or 64 for float, 8, 16, 24 or 32 for PCM
    uint16_t blockAlign = 0;

    bool SameFrames(const SampleLayout& other) const {
        return rate == other.rate && channels == other.channels;
    }
};

// A float record to decode: 32 or 64 bits, plain (16 bytes suffice: a missing cbSize is 0) or
// extensible with the float subformat.
std::optional<SampleLayout> ReadFloatSource(std::span<const uint8_t> record);

// A float record to encode into: 32 or 64 bits, the plain float tag or extensible with every bit
// valid.
std::optional<SampleLayout> ReadFloatDestination(std::span<const uint8_t> record);

// PCM to encode from: 1 to 32 bits in whole-byte containers, plain or extensible.
std::optional<SampleLayout> ReadPcmInput(std::span<const uint8_t> record);

// PCM to decode into: 8, 16, 24 or 32 bits, plain or extensible with every bit valid.
std::optional<SampleLayout> ReadPcmOutput(std::span<const uint8_t> record);

// The standard 32-bit float record of this rate and channel count (extensible past stereo).
std::vector<uint8_t> Float32Record(uint32_t rate, uint16_t channels);

} // namespace sonabrix

// The sample layout of a linear PCM format record, as the PCM converter reads and writes it: the
// plain PCM tag and the extensible record with the PCM subformat.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sonabrix {

struct PcmLayout {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0; // the container: 8 (unsigned), 16, 24 or 32 (signed, little-endian)
    uint16_t blockAlign = 0;
    uint32_t channelMask = 0; // speaker positions of an extensible record; 0 when not given

    bool SameSamples(const PcmLayout& other) const {
        return rate == other.rate && channels == other.channels && bits == other.bits;
    }
};

// A record the converter can read from: 8, 16, 24 or 32 bits, plain or extensible, consistent.
std::optional<PcmLayout> ReadPcmSource(std::span<const uint8_t> record);

// A record the converter can write: plain PCM at 8 or 16 bits, consistent.
std::optional<PcmLayout> ReadPcmDestination(std::span<const uint8_t> record);

} // namespace sonabrix

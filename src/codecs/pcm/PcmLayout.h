// The sample layout of a linear PCM format record, as the PCM converter reads and writes it: the
// plain PCM tag and the extensible record with the PCM subformat (or its Ambisonic twin).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sonabrix {

struct PcmLayout {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0; // the container: 8 (unsigned), 16, 24, 32 or 64 (signed, little-endian)
    uint16_t blockAlign = 0;  // bytes of one frame of packed containers
    uint32_t channelMask = 0; // speaker positions of an extensible record; 0 when not given

    bool SameSamples(const PcmLayout& other) const {
        return rate == other.rate && channels == other.channels && bits == other.bits;
    }
};

// A record the converter can read from. Plain PCM of 1 to 32 or of 64 bits, whose samples take
// whole bytes (12 bits are read as 16, 5 as unsigned 8), or extensible with 8 to 32 or 64-bit
// containers and at most as many valid bits (left-justified, so read as the container). The
// frames are packed containers, as ffmpeg reads them: a record's block align must be one frame or a
// whole number of frames, anything else is refused as ambiguous.
std::optional<PcmLayout> ReadPcmSource(std::span<const uint8_t> record);

// A record the converter can write: 8, 16, 24 or 32 bits, plain PCM or extensible with every
// bit valid, block align exactly one frame.
std::optional<PcmLayout> ReadPcmDestination(std::span<const uint8_t> record);

} // namespace sonabrix

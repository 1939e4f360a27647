// The Microsoft ADPCM format record: its fields read and checked, the standard records of the
// driver, and the block arithmetic (samples a block holds, frames in a block cut short).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/msadpcm/MsAdpcmTables.h"

namespace sonabrix::msadpcm {

struct MsAdpcmFormat {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint16_t samplesPerBlock = 0;
    std::vector<CoefficientPair> coefficients;

    // Header bytes of a block: predictor, step, two samples per channel.
    std::size_t HeaderBytes() const { return 7u * channels; }
    // Frames decoded from the first `bytes` of a block (a whole block gives samplesPerBlock).
    std::size_t FramesIn(std::size_t bytes) const;
};

// Samples per channel that a block of blockAlign bytes holds: the two of the header and two
// nibbles a byte shared by the channels; 0 when the block cannot hold its header.
uint32_t BlockCapacity(uint32_t blockAlign, uint16_t channels);

// The record's fields when it is a consistent Microsoft ADPCM record, plain (tag 2) or
// extensible with the ADPCM subformat (the ADPCM fields then follow the extensible part): 1 or
// 2 channels, a rate, 4 bits, a block that holds its header and wSamplesPerBlock (at least 2),
// and at least one coefficient pair inside cbSize and the record.
std::optional<MsAdpcmFormat> ReadMsAdpcmFormat(std::span<const uint8_t> record);

// The driver's standard record: block align 256 x channels x max(1, rate / 11025), the samples
// such a block holds, the seven standard pairs, the byte rate rounded down.
std::vector<uint8_t> StandardMsAdpcmRecord(uint32_t rate, uint16_t channels);

} // namespace sonabrix::msadpcm

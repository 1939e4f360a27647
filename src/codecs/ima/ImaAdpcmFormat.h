// The block layout of an IMA ADPCM record ("DVI" blocks): per channel a 4-byte header (the first
// sample, the step index, a reserved byte), then groups of 4 bytes per channel holding 8 codes
// each, low nibble first, the channels interleaved group by group.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix {

struct ImaAdpcmFormat {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint32_t samplesPerBlock = 0;

    // Bytes of the header of all channels, and of one group of all channels.
    uint32_t HeaderBytes() const { return 4u * channels; }
    // Frames that `bytes` of one block hold: a block cut short keeps its whole groups.
    uint32_t FramesIn(uint64_t bytes) const;
    // The 16-bit PCM bytes of one whole block.
    uint32_t PcmBlockBytes() const { return samplesPerBlock * channels * 2u; }
};

inline constexpr uint16_t kImaRecordExtra = 2; // cbSize: wSamplesPerBlock
inline constexpr uint32_t kImaRecordSize = 20;

// Samples per channel of a block: the header sample and 8 per 4-byte group.
uint32_t ImaSamplesPerBlock(uint32_t blockAlign, uint32_t channels);

// The block align of the standard formats: 256 bytes per channel, times rate / 11025 above it.
uint16_t ImaStandardBlockAlign(uint32_t rate, uint16_t channels);

// A consistent IMA ADPCM record, plain or extensible with the IMA ADPCM subformat: 4 bits, mono
// or stereo, a block align of whole groups beyond the header, and the samples per block it
// gives. nAvgBytesPerSec is not checked: other tools write values that do not match.
std::optional<ImaAdpcmFormat> ReadImaAdpcmRecord(std::span<const uint8_t> record);

// The record of a block layout (nAvgBytesPerSec rounded down); the block align must give at most
// 65535 samples per block, as the record's field holds.
std::vector<uint8_t> ImaAdpcmRecord(uint32_t rate, uint16_t channels, uint16_t blockAlign);

} // namespace sonabrix

// The codec fuzz target's input: which installed decoder, how the stream is driven, the source
// record and the encoded data. The seed maker writes the same layout from the fixtures.
//
//   0      decoder: an index into DecoderTags() (modulo its size)
//   1      options: bit 0 the destination's rate and channels below (reached through PCM
//          stages), bit 1 the destination buffer size below instead of the stream's bound
//   2..3   source bytes offered per conversion call
//   4..5   destination buffer bytes (with option bit 1)
//   6..9   destination rate, 10 destination channels (with option bit 0)
//   11..26 the source record after its tag: channels, rate, bytes per second, block align,
//          bits per sample, cbSize
//   27..   cbSize extra bytes of the record (as many as there are), then the encoded data
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix::fuzz {

// The tags of the installed drivers in enumeration order, WAVE_FORMAT_EXTENSIBLE last: read
// from the registry once per process, so a new codec is fuzzed without a line here. The
// built-in drivers are installed first.
const std::vector<uint16_t>& DecoderTags();

struct DecoderInput {
    uint16_t tag = 0;
    bool ownRate = false;
    bool ownDestinationSize = false;
    uint16_t chunkBytes = 1;
    uint16_t destinationBytes = 1;
    uint32_t destinationRate = 0;
    uint8_t destinationChannels = 0;
    std::vector<uint8_t> record; // 18 bytes and what there is of the extra bytes
    std::vector<uint8_t> data;
};

// nullopt when the input is shorter than the fixed fields.
std::optional<DecoderInput> ParseDecoderInput(std::span<const uint8_t> bytes);

// The bytes that ParseDecoderInput reads back as `input`; its tag must be one of DecoderTags().
std::vector<uint8_t> WriteDecoderInput(const DecoderInput& input);

} // namespace sonabrix::fuzz

// The fields of a format record as the command line shows them: rate, channels, bits and bit
// rate, read from the record's little-endian bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sonabrix::cli {

struct RecordFields {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint64_t bitsPerSecond = 0;
    uint16_t tag = 0;          // as the record stores it: 0xFFFE for an extensible record
    uint16_t effectiveTag = 0; // an extensible record's subformat's tag, else the same
};

// Nothing for a record shorter than the 18 fixed bytes.
std::optional<RecordFields> ReadFields(std::span<const uint8_t> record);

} // namespace sonabrix::cli

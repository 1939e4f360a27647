// The fields of a format record as the command line names them: rate, channels, bits and bit
// rate, read from the record's little-endian bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sonabrix::cli {

struct FormatFields {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint64_t bitsPerSecond = 0;
    uint16_t tag = 0;          // as the record stores it: 0xFFFE for an extensible record
    uint16_t effectiveTag = 0; // an extensible record's subformat's tag, else the same
};

// Nothing for a record shorter than the 18 fixed bytes.
std::optional<FormatFields> ReadFields(std::span<const uint8_t> record);

// The fields a user asks for; each one given must be matched exactly.
struct WantedFields {
    std::optional<uint32_t> rate;
    std::optional<uint32_t> channels;
    std::optional<uint32_t> bits;
    std::optional<uint64_t> bitsPerSecond;
    bool Any() const { return rate || channels || bits || bitsPerSecond; }
};

bool Matches(const FormatFields& fields, const WantedFields& wanted);

// "--rate 22050 --channels 1": the wanted fields as they were asked for.
std::string Describe(const WantedFields& wanted);

} // namespace sonabrix::cli

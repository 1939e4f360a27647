/*
 * Decodes a format record byte by byte, so neither the host's byte order nor the record's
 * alignment matters.
 */
#include "FormatFields.h"

namespace sonabrix::cli {
namespace {

// The lowest byte comes first: 44 AC 00 00 gives 0xAC44, 44100. The caller checks the bounds, and
// bytes is at most 4.
uint32_t Little(std::span<const uint8_t> b, std::size_t at, std::size_t bytes) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    }
    return v;
}

constexpr std::size_t kFixedBytes = 18;
constexpr uint16_t kExtensible = 0xFFFE;
// cbSize 22: valid bits, channel mask, then the subformat whose first two bytes are its tag.
constexpr std::size_t kSubformatAt = 24;

} // namespace

std::optional<RecordFields> ReadFields(std::span<const uint8_t> record) {
    if (record.size() < kFixedBytes) {
        return std::nullopt;
    }
    RecordFields f;
    f.tag = static_cast<uint16_t>(Little(record, 0, 2));
    f.channels = Little(record, 2, 2);
    f.rate = Little(record, 4, 4);
    // Widened before the multiplication, since eight times a 32-bit byte rate can pass 32 bits.
    f.bitsPerSecond = uint64_t{Little(record, 8, 4)} * 8;
    f.bits = Little(record, 14, 2);
    // An extensible record under 26 bytes keeps 0xFFFE.
    f.effectiveTag = f.tag == kExtensible && record.size() >= kSubformatAt + 2
                         ? static_cast<uint16_t>(Little(record, kSubformatAt, 2))
                         : f.tag;
    return f;
}

} // namespace sonabrix::cli

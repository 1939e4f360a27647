// The G.711 companding laws as tables: the 256 codes of A-law and u-law expanded to 16-bit PCM,
// and 16-bit PCM compressed to codes through one entry per 4 sample values (the finest step
// either law resolves), all computed at compile time.
//
// Compression follows the ITU-T reference (the G.191 software tools): a negative sample's
// magnitude is its ones' complement, and a magnitude is cut, never rounded, to the law's 13
// (A-law) or 14 (u-law) bits before the segment and its step are found. Expansion gives the
// middle of each code's interval: A-law +-8 to +-32256, u-law 0 to +-32124.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sonabrix::g711 {

enum class Law { ALaw, ULaw };

inline constexpr std::size_t kCompressEntries = 16384;

// The table entry of a 16-bit sample: its top 14 bits, offset to start at -32768.
constexpr std::size_t CompressIndex(int16_t sample) {
    return static_cast<std::size_t>(static_cast<uint16_t>(sample) ^ 0x8000u) >> 2;
}

const std::array<int16_t, 256>& ExpandTable(Law law);
const std::array<uint8_t, kCompressEntries>& CompressTable(Law law);

inline int16_t Expand(Law law, uint8_t code) {
    return ExpandTable(law)[code];
}

inline uint8_t Compress(Law law, int16_t sample) {
    return CompressTable(law)[CompressIndex(sample)];
}

} // namespace sonabrix::g711

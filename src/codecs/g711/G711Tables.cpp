#include "codecs/g711/G711Tables.h"

#include <bit>

namespace sonabrix::g711 {
namespace {

// The codes' even bits are inverted on the line (A-law: 0x55, u-law: all bits).
constexpr uint8_t kALawToggle = 0x55;

constexpr int ExpandALaw(uint8_t code) {
    const int c = code ^ kALawToggle;
    const int segment = (c >> 4) & 7;
    const int step = c & 0x0F;
    // Segments 0 and 1 share the finest step; each further one doubles it.
    const int magnitude = segment == 0 ? (step << 4) + 8 : ((step << 4) + 0x108) << (segment - 1);
    return (c & 0x80) != 0 ? magnitude : -magnitude;
}

constexpr int ExpandULaw(uint8_t code) {
    const int c = ~code & 0xFF;
    const int segment = (c >> 4) & 7;
    const int step = c & 0x0F;
    // The bias of 132 (33 in 14 bits) makes every segment's steps start on a power of two.
    const int biased = ((step << 3) + 0x84) << segment;
    return (c & 0x80) != 0 ? 0x84 - biased : biased - 0x84;
}

constexpr uint8_t CompressALaw(int sample) {
    const int magnitude = sample < 0 ? ~sample : sample; // 0 .. 32767
    int value = magnitude >> 4;                          // 11 bits of magnitude
    if (value > 15) {
        int segment = 1;
        while (value > 31) {
            value >>= 1;
            ++segment;
        }
        value = (segment << 4) | (value - 16); // the leading 1 is implied by the segment
    }
    const int sign = sample >= 0 ? 0x80 : 0;
    return static_cast<uint8_t>((value | sign) ^ kALawToggle);
}

constexpr uint8_t CompressULaw(int sample) {
    const int magnitude = (sample < 0 ? ~sample : sample) >> 2; // 13 bits of magnitude
    const int biased = magnitude + 33 > 0x1FFF ? 0x1FFF : magnitude + 33;
    const auto segment =
        static_cast<int>(std::bit_width(static_cast<unsigned>(biased >> 6))); // 0 .. 7
    const int step = (biased >> (segment + 1)) & 0x0F;
    const int sign = sample >= 0 ? 0x80 : 0;
    return static_cast<uint8_t>((~((segment << 4) | step) & 0x7F) | sign);
}

template <typename F> constexpr std::array<int16_t, 256> MakeExpandTable(F expand) {
    std::array<int16_t, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = static_cast<int16_t>(expand(static_cast<uint8_t>(code)));
    }
    return table;
}

template <typename F>
constexpr std::array<uint8_t, kCompressEntries> MakeCompressTable(F compress) {
    // The four samples of an entry give the same code in either law: their bits below the
    // entry's 14 do not reach the 13 or 14 bits the laws look at, in ones' complement either.
    std::array<uint8_t, kCompressEntries> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = compress(static_cast<int>(i << 2) - 32768);
    }
    return table;
}

constexpr auto kExpandALaw = MakeExpandTable(ExpandALaw);
constexpr auto kExpandULaw = MakeExpandTable(ExpandULaw);
constexpr auto kCompressALaw = MakeCompressTable(CompressALaw);
constexpr auto kCompressULaw = MakeCompressTable(CompressULaw);

} // namespace

const std::array<int16_t, 256>& ExpandTable(Law law) {
    return law == Law::ALaw ? kExpandALaw : kExpandULaw;
}

const std::array<uint8_t, kCompressEntries>& CompressTable(Law law) {
    return law == Law::ALaw ? kCompressALaw : kCompressULaw;
}

} // namespace sonabrix::g711

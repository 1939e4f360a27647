#include "codecs/g711/G711Conversion.h"

#include <bit>
#include <cstring>

namespace sonabrix {
namespace {

// The code of the quietest level, which completes a cut last frame: A-law has no zero and
// gives +8 here, u-law gives 0.
uint8_t SilenceCode(g711::Law law) {
    return law == g711::Law::ALaw ? 0xD5 : 0xFF;
}

} // namespace

G711Conversion::G711Conversion(g711::Law law, Direction direction, uint16_t channels)
    : FrameConversion(direction == Direction::Expand ? channels : channels * 2u,
                      direction == Direction::Expand ? channels * 2u : channels,
                      direction == Direction::Expand ? SilenceCode(law) : uint8_t{0}),
      direction_(direction), channels_(channels), expand_(g711::ExpandTable(law)),
      compress_(g711::CompressTable(law)) {}

void G711Conversion::ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                                   std::size_t frames) {
    const std::size_t samples = frames * channels_;
    // The tables held in locals: a byte store may alias this object, which would reload them per
    // sample.
    const auto& expand = expand_;
    const auto& compress = compress_;
    if (direction_ == Direction::Expand) {
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<uint16_t>(expand[src[i]]);
            dst[2 * i] = static_cast<uint8_t>(v);
            dst[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        return;
    }
    std::size_t i = 0;
    // Four samples a load and four codes a store: the loop is bound by loads and stores, not by
    // the lookups. Memory holds the samples little-endian, as the file does, on such hosts.
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= samples; i += 4) {
            uint64_t four = 0;
            std::memcpy(&four, src.subspan(2 * i, 8).data(), 8);
            uint32_t codes = 0;
            for (unsigned k = 0; k < 4; ++k) {
                const auto v = static_cast<int16_t>(static_cast<uint16_t>(four >> (16 * k)));
                codes |= uint32_t{compress[g711::CompressIndex(v)]} << (8 * k);
            }
            std::memcpy(dst.subspan(i, 4).data(), &codes, 4);
        }
    }
    for (; i < samples; ++i) {
        const auto v =
            static_cast<int16_t>(static_cast<uint16_t>(src[2 * i] | (src[2 * i + 1] << 8)));
        dst[i] = compress[g711::CompressIndex(v)];
    }
}

} // namespace sonabrix

// The G.711 records (A-law, tag 6, and u-law, tag 7): 8 bits, one byte per channel and frame,
// any rate and channel count.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/g711/G711Tables.h"

namespace sonabrix {

struct G711Layout {
    g711::Law law;
    uint32_t rate;
    uint16_t channels;
};

// A consistent G.711 record, plain or (when `allowExtensible`) extensible with the law's
// subformat; 16 bytes suffice for a plain one.
std::optional<G711Layout> ReadG711Record(std::span<const uint8_t> record, bool allowExtensible);

} // namespace sonabrix

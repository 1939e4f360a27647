// The G.711 codec's conversions at the same rate and channels: A-law or u-law codes to 16-bit
// PCM and 16-bit PCM to codes, one table look-up per sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/FrameConversion.h"
#include "codecs/g711/G711Tables.h"

namespace sonabrix {

class G711Conversion final : public FrameConversion {
public:
    enum class Direction { Expand, Compress };

    G711Conversion(g711::Law law, Direction direction, uint16_t channels);

private:
    void ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                       std::size_t frames) override;

    Direction direction_;
    uint16_t channels_;
    const std::array<int16_t, 256>& expand_;
    const std::array<uint8_t, g711::kCompressEntries>& compress_;
};

} // namespace sonabrix

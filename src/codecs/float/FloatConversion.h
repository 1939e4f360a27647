// The float codec's conversions, frame by frame at the same rate and channels: IEEE float of 32
// or 64 bits to 8, 16, 24 or 32-bit PCM, PCM of those depths to 32 or 64-bit float, and float of
// either width to either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/FrameConversion.h"
#include "codecs/float/FloatRecords.h"

namespace sonabrix {

class FloatConversion final : public FrameConversion {
public:
    enum class Direction { FloatToPcm, PcmToFloat, FloatToFloat };

    // The layouts as FloatRecords reads them, with equal rates and channels.
    FloatConversion(Direction direction, const SampleLayout& source,
                    const SampleLayout& destination);

private:
    using Converter = void (*)(std::span<const uint8_t> src, std::span<uint8_t> dst,
                               std::size_t samples);

    void ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                       std::size_t frames) override;

    uint16_t channels_;
    Converter converter_;
};

} // namespace sonabrix

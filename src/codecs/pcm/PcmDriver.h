// The PCM converter installed in the codec service: PCM between 8, 16, 24 and 32 bits, plain or
// extensible, any channel layout to itself, mono or stereo, and any sample rate to any other.
#pragma once

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class PcmDriver final : public AcmDriver {
public:
    MMRESULT Details(DriverTexts& out) const override;
    MMRESULT FormatTags(std::vector<FormatTagInfo>& out) const override;
    MMRESULT Formats(uint16_t tag, std::vector<FormatInfo>& out) const override;
    std::vector<FormatInfo> Suggest(std::span<const uint8_t> source) const override;
    bool CanConvert(std::span<const uint8_t> source,
                    std::span<const uint8_t> destination) const override;
    std::unique_ptr<AcmConversion>
    OpenConversion(std::span<const uint8_t> source,
                   std::span<const uint8_t> destination) const override;
    uint32_t MaxFormatSize() const override;
};

} // namespace sonabrix

// The IEEE float codec installed in the codec service: 32 and 64-bit float (plain or
// extensible) to 8, 16, 24 and 32-bit PCM, and that PCM to 32-bit float, at the same rate and
// channels.
#pragma once

#include <memory>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class FloatDriver final : public AcmDriver {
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

std::shared_ptr<const AcmDriver> MakeFloatDriver();

} // namespace sonabrix

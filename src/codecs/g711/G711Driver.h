// The CCITT G.711 codec installed in the codec service: A-law and u-law, two tags of one driver,
// to and from 16-bit PCM of the same rate and channels.
#pragma once

#include <memory>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class G711Driver final : public AcmDriver {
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

std::shared_ptr<const AcmDriver> MakeG711Driver();

} // namespace sonabrix

// The GSM 6.10 codec installed in the codec service: decodes the 65-byte blocks of WAV files'
// GSM 6.10 data to 16-bit PCM and encodes 16-bit PCM into them, mono, through libgsm.
#pragma once

#include <memory>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class GsmDriver final : public AcmDriver {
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

std::shared_ptr<const AcmDriver> MakeGsmDriver();

} // namespace sonabrix

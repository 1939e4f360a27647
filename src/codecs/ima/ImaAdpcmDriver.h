// The IMA ADPCM codec installed in the codec service: decodes IMA ADPCM ("DVI") blocks of any
// consistent layout to 16-bit PCM and encodes 16-bit PCM into them, mono and stereo.
#pragma once

#include <memory>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class ImaAdpcmDriver final : public AcmDriver {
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

std::shared_ptr<const AcmDriver> MakeImaAdpcmDriver();

} // namespace sonabrix

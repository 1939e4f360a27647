// The MPEG Layer-3 codec installed in the codec service: encodes 16-bit PCM with LAME at the
// constant bit rates of its standard formats and decodes any Layer III stream in a WAV file to
// 16-bit PCM with libmpg123, mono and stereo, 8000 to 48000 Hz.
#pragma once

#include <memory>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class Mp3Driver final : public AcmDriver {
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

std::shared_ptr<const AcmDriver> MakeMp3Driver();

} // namespace sonabrix

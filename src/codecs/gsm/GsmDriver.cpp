#include "codecs/gsm/GsmDriver.h"

#include <optional>

#include "codecs/CodecRecords.h"
#include "codecs/FormatNames.h"
#include "codecs/gsm/GsmDecoding.h"
#include "codecs/gsm/GsmEncoding.h"
#include "codecs/gsm/GsmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

FormatInfo StandardFormat(uint32_t rate) {
    return {GsmRecord(rate), RateText(rate) + ", " + ChannelText(1)};
}

struct Plan {
    bool decode;
    uint32_t rate;
};

std::optional<Plan> PlanConversion(std::span<const uint8_t> source,
                                   std::span<const uint8_t> destination) {
    if (const auto from = ReadGsmRecord(source)) {
        if (IsPcm16(destination, *from, 1)) {
            return Plan{true, *from};
        }
        return std::nullopt;
    }
    // Records written into files are plain: no extensible destination.
    const auto to = ReadGsmRecord(destination);
    if (to && ReadWaveFormat(destination).wFormatTag == WAVE_FORMAT_GSM610 &&
        IsPcm16(source, *to, 1)) {
        return Plan{false, *to};
    }
    return std::nullopt;
}

} // namespace

MMRESULT GsmDriver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix GSM 6.10";
    out.longName = "GSM 6.10 codec";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "GSM coding by libgsm, Copyright 1992-1994 Jutta Degener and Carsten Bormann, "
                    "TU Berlin, under the TU Berlin licence.";
    out.features = "Decodes GSM 6.10 full-rate speech in the 65-byte blocks of WAV files (two "
                   "frames, 320 samples) to 16-bit PCM and encodes 16-bit PCM into them, mono, "
                   "through libgsm.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return MMSYSERR_NOERROR;
}

MMRESULT GsmDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out = {
        {WAVE_FORMAT_GSM610, "GSM 6.10", kGsmRecordSize, static_cast<uint32_t>(kGsmRates.size())}};
    return MMSYSERR_NOERROR;
}

MMRESULT GsmDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (tag != WAVE_FORMAT_GSM610) {
        return ACMERR_NOTPOSSIBLE;
    }
    out.clear();
    for (const uint32_t rate : kGsmRates) {
        out.push_back(StandardFormat(rate));
    }
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> GsmDriver::Suggest(std::span<const uint8_t> source) const {
    // The plain PCM sources every codec makes a suggestion for; GSM 6.10 is mono at its own
    // rates.
    const auto shape = SuggestedShape(source, kGsmRates);
    if (!shape) {
        return {};
    }
    return {StandardFormat(shape->rate)};
}

bool GsmDriver::CanConvert(std::span<const uint8_t> source,
                           std::span<const uint8_t> destination) const {
    return PlanConversion(source, destination).has_value();
}

std::unique_ptr<AcmConversion>
GsmDriver::OpenConversion(std::span<const uint8_t> source,
                          std::span<const uint8_t> destination) const {
    const auto plan = PlanConversion(source, destination);
    if (!plan) {
        return nullptr;
    }
    std::unique_ptr<GsmStream> conversion;
    if (plan->decode) {
        conversion = std::make_unique<GsmDecoding>();
    } else {
        conversion = std::make_unique<GsmEncoding>();
    }
    if (!conversion->Ready()) {
        return nullptr;
    }
    return conversion;
}

uint32_t GsmDriver::MaxFormatSize() const {
    return kGsmRecordSize;
}

std::shared_ptr<const AcmDriver> MakeGsmDriver() {
    return std::make_shared<const GsmDriver>();
}

} // namespace sonabrix

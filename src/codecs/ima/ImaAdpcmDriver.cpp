#include "codecs/ima/ImaAdpcmDriver.h"

#include <optional>

#include "codecs/CodecRecords.h"
#include "codecs/FormatNames.h"
#include "codecs/ima/ImaAdpcmDecoding.h"
#include "codecs/ima/ImaAdpcmEncoding.h"
#include "codecs/ima/ImaAdpcmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

FormatInfo StandardFormat(uint32_t rate, uint16_t channels) {
    return {ImaAdpcmRecord(rate, channels, ImaStandardBlockAlign(rate, channels)),
            SampleFormatName(rate, 4, channels)};
}

struct Plan {
    bool decode;
    ImaAdpcmFormat format;
};

std::optional<Plan> PlanConversion(std::span<const uint8_t> source,
                                   std::span<const uint8_t> destination) {
    if (const auto from = ReadImaAdpcmRecord(source)) {
        if (IsPcm16(destination, from->rate, from->channels)) {
            return Plan{true, *from};
        }
        return std::nullopt;
    }
    // Records written into files are plain: no extensible destination.
    const auto to = ReadImaAdpcmRecord(destination);
    if (to && ReadWaveFormat(destination).wFormatTag == WAVE_FORMAT_IMA_ADPCM &&
        IsPcm16(source, to->rate, to->channels)) {
        return Plan{false, *to};
    }
    return std::nullopt;
}

} // namespace

MMRESULT ImaAdpcmDriver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix IMA ADPCM";
    out.longName = "IMA ADPCM Codec";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "Part of Sonabrix, under the licence of the library.";
    out.features = "Decodes IMA ADPCM blocks of any consistent size to 16-bit PCM by the IMA "
                   "recommended arithmetic, and encodes 16-bit PCM with a two-path search over "
                   "the codes, mono and stereo.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return MMSYSERR_NOERROR;
}

MMRESULT ImaAdpcmDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out = {{WAVE_FORMAT_IMA_ADPCM, "IMA ADPCM", kImaRecordSize,
            static_cast<uint32_t>(kCodecRates.size()) * 2}};
    return MMSYSERR_NOERROR;
}

MMRESULT ImaAdpcmDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (tag != WAVE_FORMAT_IMA_ADPCM) {
        return ACMERR_NOTPOSSIBLE;
    }
    out.clear();
    for (const uint32_t rate : kCodecRates) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            out.push_back(StandardFormat(rate, channels));
        }
    }
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> ImaAdpcmDriver::Suggest(std::span<const uint8_t> source) const {
    const auto shape = SuggestedShape(source);
    if (!shape) {
        return {};
    }
    return {StandardFormat(shape->rate, shape->channels)};
}

bool ImaAdpcmDriver::CanConvert(std::span<const uint8_t> source,
                                std::span<const uint8_t> destination) const {
    return PlanConversion(source, destination).has_value();
}

std::unique_ptr<AcmConversion>
ImaAdpcmDriver::OpenConversion(std::span<const uint8_t> source,
                               std::span<const uint8_t> destination) const {
    const auto plan = PlanConversion(source, destination);
    if (!plan) {
        return nullptr;
    }
    if (plan->decode) {
        return std::make_unique<ImaAdpcmDecoding>(plan->format);
    }
    return std::make_unique<ImaAdpcmEncoding>(plan->format);
}

uint32_t ImaAdpcmDriver::MaxFormatSize() const {
    return kImaRecordSize;
}

std::shared_ptr<const AcmDriver> MakeImaAdpcmDriver() {
    return std::make_shared<const ImaAdpcmDriver>();
}

} // namespace sonabrix

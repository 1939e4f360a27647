#include "codecs/msadpcm/MsAdpcmDriver.h"

#include <optional>

#include "codecs/CodecRecords.h"
#include "codecs/FormatNames.h"
#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"
#include "codecs/msadpcm/MsAdpcmDecoding.h"
#include "codecs/msadpcm/MsAdpcmEncoding.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using msadpcm::MsAdpcmFormat;

// The standard record: 18 bytes, wSamplesPerBlock, wNumCoef and seven pairs.
constexpr uint32_t kRecordSize = 50;
FormatInfo StandardFormat(uint32_t rate, uint16_t channels) {
    return {msadpcm::StandardMsAdpcmRecord(rate, channels), SampleFormatName(rate, 4, channels)};
}

struct Plan {
    bool decode;
    MsAdpcmFormat format;
};

std::optional<Plan> PlanConversion(std::span<const uint8_t> source,
                                   std::span<const uint8_t> destination) {
    if (auto from = msadpcm::ReadMsAdpcmFormat(source)) {
        if (IsPcm16(destination, from->rate, from->channels)) {
            return Plan{true, std::move(*from)};
        }
        return std::nullopt;
    }
    // Records written into files are plain: no extensible destination.
    auto to = msadpcm::ReadMsAdpcmFormat(destination);
    if (to && ReadWaveFormat(destination).wFormatTag == WAVE_FORMAT_ADPCM &&
        msadpcm::MsAdpcmBlockEncoder::CanEncode(*to) && IsPcm16(source, to->rate, to->channels)) {
        return Plan{false, std::move(*to)};
    }
    return std::nullopt;
}

} // namespace

MMRESULT MsAdpcmDriver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix MS ADPCM";
    out.longName = "Microsoft ADPCM Codec";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "Part of Sonabrix, under the licence of the library.";
    out.features = "Decodes Microsoft ADPCM blocks of any consistent size and coefficient set to "
                   "16-bit PCM, and encodes 16-bit PCM choosing the predictor of every block by "
                   "trial and the codes by a two-path search, mono and stereo.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return MMSYSERR_NOERROR;
}

MMRESULT MsAdpcmDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out = {{WAVE_FORMAT_ADPCM, "Microsoft ADPCM", kRecordSize,
            static_cast<uint32_t>(kCodecRates.size()) * 2}};
    return MMSYSERR_NOERROR;
}

MMRESULT MsAdpcmDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (tag != WAVE_FORMAT_ADPCM) {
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

std::vector<FormatInfo> MsAdpcmDriver::Suggest(std::span<const uint8_t> source) const {
    const auto shape = SuggestedShape(source);
    if (!shape) {
        return {};
    }
    return {StandardFormat(shape->rate, shape->channels)};
}

bool MsAdpcmDriver::CanConvert(std::span<const uint8_t> source,
                               std::span<const uint8_t> destination) const {
    return PlanConversion(source, destination).has_value();
}

std::unique_ptr<AcmConversion>
MsAdpcmDriver::OpenConversion(std::span<const uint8_t> source,
                              std::span<const uint8_t> destination) const {
    auto plan = PlanConversion(source, destination);
    if (!plan) {
        return nullptr;
    }
    if (plan->decode) {
        return std::make_unique<msadpcm::MsAdpcmDecoding>(std::move(plan->format));
    }
    return std::make_unique<msadpcm::MsAdpcmEncoding>(std::move(plan->format));
}

uint32_t MsAdpcmDriver::MaxFormatSize() const {
    return kRecordSize;
}

std::shared_ptr<const AcmDriver> MakeMsAdpcmDriver() {
    return std::make_shared<const MsAdpcmDriver>();
}

} // namespace sonabrix

#include "codecs/mp3/Mp3Driver.h"

#include <optional>

#include "codecs/CodecRecords.h"
#include "codecs/mp3/Mp3Decoding.h"
#include "codecs/mp3/Mp3Encoding.h"
#include "codecs/mp3/Mp3Format.h"
#include "codecs/mp3/Mp3StandardFormats.h"
#include "codecs/mp3/Mp3Suggestion.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

struct Plan {
    bool decode;
    Mp3Format format;
};

std::optional<Plan> PlanConversion(std::span<const uint8_t> source,
                                   std::span<const uint8_t> destination) {
    if (const auto from = ReadMp3DecodingRecord(source)) {
        if (IsPcm16(destination, from->rate, from->channels)) {
            return Plan{true, *from};
        }
        return std::nullopt;
    }
    const auto to = ReadMp3EncodingRecord(destination);
    if (to && IsPcm16(source, to->rate, to->channels)) {
        return Plan{false, *to};
    }
    return std::nullopt;
}

} // namespace

MMRESULT Mp3Driver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix MPEG Layer-3";
    out.longName = "MPEG Layer-3 codec";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "Encodes with LAME (GNU LGPL 2 or later) and decodes with libmpg123 (GNU LGPL "
                    "2.1), both linked as libraries.";
    out.features = "Encodes 16-bit PCM to MPEG audio Layer III at constant bit rates from 8 to "
                   "320 kbit/s with LAME, and decodes Layer III streams of constant, variable or "
                   "free bit rate to 16-bit PCM with libmpg123, without the delay and padding a "
                   "LAME or Xing header states; 8000 to 48000 Hz, mono and stereo.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return MMSYSERR_NOERROR;
}

MMRESULT Mp3Driver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out = {{WAVE_FORMAT_MPEGLAYER3, "MPEG Layer-3", kMp3RecordSize, Mp3StandardFormatCount()}};
    return MMSYSERR_NOERROR;
}

MMRESULT Mp3Driver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (tag != WAVE_FORMAT_MPEGLAYER3) {
        return ACMERR_NOTPOSSIBLE;
    }
    out = Mp3StandardFormats();
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> Mp3Driver::Suggest(std::span<const uint8_t> source) const {
    auto suggested = SuggestMp3(source);
    if (!suggested) {
        return {};
    }
    return {std::move(*suggested)};
}

bool Mp3Driver::CanConvert(std::span<const uint8_t> source,
                           std::span<const uint8_t> destination) const {
    return PlanConversion(source, destination).has_value();
}

std::unique_ptr<AcmConversion>
Mp3Driver::OpenConversion(std::span<const uint8_t> source,
                          std::span<const uint8_t> destination) const {
    const auto plan = PlanConversion(source, destination);
    if (!plan) {
        return nullptr;
    }
    if (plan->decode) {
        return Mp3Decoding::Open(plan->format);
    }
    return Mp3Encoding::Open(plan->format);
}

uint32_t Mp3Driver::MaxFormatSize() const {
    return kMp3RecordSize;
}

std::shared_ptr<const AcmDriver> MakeMp3Driver() {
    return std::make_shared<const Mp3Driver>();
}

} // namespace sonabrix

#include "codecs/g711/G711Driver.h"

#include <optional>

#include "codecs/CodecRecords.h"
#include "codecs/FormatNames.h"
#include "codecs/g711/G711Conversion.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The fixed part without cbSize is all a G.711 record needs.
constexpr std::size_t kShortRecord = 16;

struct G711Layout {
    g711::Law law;
    uint32_t rate;
    uint16_t channels;
};

std::optional<g711::Law> LawOf(uint16_t tag) {
    if (tag == WAVE_FORMAT_ALAW) {
        return g711::Law::ALaw;
    }
    if (tag == WAVE_FORMAT_MULAW) {
        return g711::Law::ULaw;
    }
    return std::nullopt;
}

// A G.711 record: 8 bits, one byte per channel and frame; plain, or extensible with the law's
// subformat when `allowExtensible`.
std::optional<G711Layout> ReadG711(std::span<const uint8_t> record, bool allowExtensible) {
    if (record.size() < kShortRecord) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    const bool extensible = w.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    if (extensible && !allowExtensible) {
        return std::nullopt;
    }
    // An extensible record names a law only when it holds its whole extension.
    const auto law = LawOf(extensible ? EffectiveFormatTag(record) : w.wFormatTag);
    if (!law || (extensible && ReadLE16(record, kWaveFormatSize) > 8) || w.wBitsPerSample != 8 ||
        w.nChannels == 0 || w.nBlockAlign != w.nChannels || w.nSamplesPerSec == 0) {
        return std::nullopt;
    }
    return G711Layout{*law, w.nSamplesPerSec, w.nChannels};
}

FormatInfo G711Format(uint16_t tag, uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = channels;
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * channels);
    w.wBitsPerSample = 8;
    return {MakeWaveFormatRecord(w), SampleFormatName(rate, 8, channels)};
}

struct Plan {
    G711Conversion::Direction direction;
    G711Layout layout;
};

std::optional<Plan> PlanConversion(std::span<const uint8_t> source,
                                   std::span<const uint8_t> destination) {
    if (const auto from = ReadG711(source, true)) {
        if (IsPcm16(destination, from->rate, from->channels)) {
            return Plan{G711Conversion::Direction::Expand, *from};
        }
        return std::nullopt;
    }
    const auto to = ReadG711(destination, false);
    if (to && IsPcm16(source, to->rate, to->channels)) {
        return Plan{G711Conversion::Direction::Compress, *to};
    }
    return std::nullopt;
}

} // namespace

MMRESULT G711Driver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix G.711";
    out.longName = "CCITT G.711 A-Law and u-Law Codec";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "Part of Sonabrix, under the licence of the library.";
    out.features = "Compresses 16-bit PCM to CCITT G.711 A-law and u-law as the ITU-T "
                   "reference does, and expands the codes to 16-bit PCM, by tables.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return MMSYSERR_NOERROR;
}

MMRESULT G711Driver::FormatTags(std::vector<FormatTagInfo>& out) const {
    const auto formats = static_cast<uint32_t>(kCodecRates.size()) * 2;
    const auto size = static_cast<uint32_t>(kWaveFormatSize);
    out = {{WAVE_FORMAT_ALAW, "CCITT A-Law", size, formats},
           {WAVE_FORMAT_MULAW, "CCITT u-Law", size, formats}};
    return MMSYSERR_NOERROR;
}

MMRESULT G711Driver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (!LawOf(tag)) {
        return ACMERR_NOTPOSSIBLE;
    }
    out.clear();
    for (const uint32_t rate : kCodecRates) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            out.push_back(G711Format(tag, rate, channels));
        }
    }
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> G711Driver::Suggest(std::span<const uint8_t> source) const {
    const auto shape = SuggestedShape(source);
    if (!shape) {
        return {};
    }
    return {G711Format(WAVE_FORMAT_ALAW, shape->rate, shape->channels),
            G711Format(WAVE_FORMAT_MULAW, shape->rate, shape->channels)};
}

bool G711Driver::CanConvert(std::span<const uint8_t> source,
                            std::span<const uint8_t> destination) const {
    return PlanConversion(source, destination).has_value();
}

std::unique_ptr<AcmConversion>
G711Driver::OpenConversion(std::span<const uint8_t> source,
                           std::span<const uint8_t> destination) const {
    const auto plan = PlanConversion(source, destination);
    if (!plan) {
        return nullptr;
    }
    return std::make_unique<G711Conversion>(plan->layout.law, plan->direction,
                                            plan->layout.channels);
}

uint32_t G711Driver::MaxFormatSize() const {
    return static_cast<uint32_t>(kWaveFormatSize);
}

std::shared_ptr<const AcmDriver> MakeG711Driver() {
    return std::make_shared<const G711Driver>();
}

} // namespace sonabrix

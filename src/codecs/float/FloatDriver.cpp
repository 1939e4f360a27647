#include "codecs/float/FloatDriver.h"

#include <array>
#include <optional>

#include "codecs/FormatNames.h"
#include "codecs/float/FloatConversion.h"
#include "codecs/float/FloatRecords.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The PCM converter's rates, so that every PCM standard format has a float twin.
constexpr std::array<uint32_t, 8> kStandardRates = {8000,  11025, 16000, 22050,
                                                    32000, 44100, 48000, 96000};

FormatInfo FloatFormat(uint32_t rate, uint16_t channels) {
    return {Float32Record(rate, channels), SampleFormatName(rate, 32, channels)};
}

// The standard rate nearest to `rate`, the lower one of two equally near.
uint32_t NearestStandardRate(uint32_t rate) {
    uint32_t best = kStandardRates.front();
    for (const uint32_t r : kStandardRates) {
        const auto distance = [rate](uint32_t x) { return x > rate ? x - rate : rate - x; };
        if (distance(r) < distance(best)) {
            best = r;
        }
    }
    return best;
}

struct Plan {
    FloatConversion::Direction direction;
    SampleLayout source;
    SampleLayout destination;
};

std::optional<Plan> PlanConversion(std::span<const uint8_t> source,
                                   std::span<const uint8_t> destination) {
    if (const auto from = ReadFloatSource(source)) {
        const auto to = ReadPcmOutput(destination);
        if (to && from->SameFrames(*to)) {
            return Plan{FloatConversion::Direction::FloatToPcm, *from, *to};
        }
        return std::nullopt;
    }
    const auto from = ReadPcmInput(source);
    const auto to = ReadFloatDestination(destination);
    if (from && to && from->SameFrames(*to)) {
        return Plan{FloatConversion::Direction::PcmToFloat, *from, *to};
    }
    return std::nullopt;
}

} // namespace

MMRESULT FloatDriver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix IEEE Float";
    out.longName = "IEEE Float Codec";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "Part of Sonabrix, under the licence of the library.";
    out.features = "Decodes 32 and 64-bit IEEE float, plain or extensible, to 8, 16, 24 and "
                   "32-bit PCM, and encodes that PCM to 32-bit float; rounds to the nearest "
                   "step and clips, and keeps 8 to 24-bit PCM exact.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    return MMSYSERR_NOERROR;
}

MMRESULT FloatDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out = {{WAVE_FORMAT_IEEE_FLOAT, "IEEE Float", static_cast<uint32_t>(kWaveFormatSize),
            static_cast<uint32_t>(kStandardRates.size()) * 2}};
    return MMSYSERR_NOERROR;
}

MMRESULT FloatDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (tag != WAVE_FORMAT_IEEE_FLOAT) {
        return ACMERR_NOTPOSSIBLE;
    }
    out.clear();
    for (const uint32_t rate : kStandardRates) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            out.push_back(FloatFormat(rate, channels));
        }
    }
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> FloatDriver::Suggest(std::span<const uint8_t> source) const {
    if (source.size() < 16) {
        return {};
    }
    const WAVEFORMATEX w = ReadWaveFormat(source);
    if (w.wFormatTag != WAVE_FORMAT_PCM || w.nChannels == 0 || w.nSamplesPerSec == 0) {
        return {};
    }
    const auto channels = static_cast<uint16_t>(w.nChannels == 1 ? 1 : 2);
    return {FloatFormat(NearestStandardRate(w.nSamplesPerSec), channels)};
}

bool FloatDriver::CanConvert(std::span<const uint8_t> source,
                             std::span<const uint8_t> destination) const {
    return PlanConversion(source, destination).has_value();
}

std::unique_ptr<AcmConversion>
FloatDriver::OpenConversion(std::span<const uint8_t> source,
                            std::span<const uint8_t> destination) const {
    const auto plan = PlanConversion(source, destination);
    if (!plan) {
        return nullptr;
    }
    return std::make_unique<FloatConversion>(plan->direction, plan->source, plan->destination);
}

uint32_t FloatDriver::MaxFormatSize() const {
    return static_cast<uint32_t>(kWaveFormatSize);
}

std::shared_ptr<const AcmDriver> MakeFloatDriver() {
    return std::make_shared<const FloatDriver>();
}

} // namespace sonabrix

#include "platform/acm/StreamPlan.h"

#include <algorithm>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

bool IsPcm(std::span<const uint8_t> record) {
    return EffectiveFormatTag(record) == WAVE_FORMAT_PCM;
}

// The bits of a sample that a record carries, as far as PCM between stages is concerned.
uint16_t Depth(std::span<const uint8_t> record) {
    if (IsPcm(record)) {
        return ReadWaveFormat(record).wBitsPerSample;
    }
    return EffectiveFormatTag(record) == WAVE_FORMAT_IEEE_FLOAT ? 32 : 16;
}

} // namespace

std::shared_ptr<const AcmDriver> DriverFor(const std::vector<RegisteredDriver>& drivers,
                                           std::span<const uint8_t> source,
                                           std::span<const uint8_t> destination) {
    for (const auto& d : drivers) {
        if (d.driver->CanConvert(source, destination)) {
            return d.driver;
        }
    }
    return nullptr;
}

std::vector<StreamStage> PlanThroughPcm(const std::vector<RegisteredDriver>& drivers,
                                        std::span<const uint8_t> source,
                                        std::span<const uint8_t> destination) {
    const WAVEFORMATEX s = ReadWaveFormat(source);
    const WAVEFORMATEX d = ReadWaveFormat(destination);
    if (s.nChannels == 0 || s.nSamplesPerSec == 0 || d.nChannels == 0 || d.nSamplesPerSec == 0) {
        return {};
    }
    const bool fromPcm = IsPcm(source);
    const bool toPcm = IsPcm(destination);
    // A decoder's own rate and channels at fewer bits than it gives is no way worth taking: it
    // only throws bits away, which the caller asking for it (as a reader asks for 8 bits from an
    // 8-bit or 4-bit code) does not want; the decoder's refusal leads it to ask for 16.
    if (!fromPcm && toPcm && s.nSamplesPerSec == d.nSamplesPerSec && s.nChannels == d.nChannels &&
        d.wBitsPerSample < 16) {
        return {};
    }
    std::vector<uint16_t> depths;
    const uint16_t deeper = std::min(Depth(source), Depth(destination));
    if (deeper > 16) {
        depths.push_back(deeper >= 32 ? 32 : 24);
    }
    depths.push_back(16);
    const std::vector<uint8_t> from(source.begin(), source.end());
    const std::vector<uint8_t> to(destination.begin(), destination.end());
    for (const uint16_t bits : depths) {
        const auto decoded = fromPcm ? from : MakeSampleRecord(s.nSamplesPerSec, s.nChannels, bits);
        const auto reshaped = toPcm ? to : MakeSampleRecord(d.nSamplesPerSec, d.nChannels, bits);
        std::vector<StreamStage> stages;
        if (!fromPcm) {
            stages.push_back({from, decoded});
        }
        if (decoded != reshaped) {
            stages.push_back({decoded, reshaped});
        }
        if (!toPcm) {
            stages.push_back({reshaped, to});
        }
        // One stage is a whole conversion, which no driver does, or no stage was found for it.
        if (stages.size() >= 2 && std::ranges::all_of(stages, [&](const StreamStage& stage) {
                return DriverFor(drivers, stage.source, stage.destination) != nullptr;
            })) {
            return stages;
        }
    }
    return {};
}

} // namespace sonabrix

#include "platform/acm/StreamOpening.h"

#include "platform/acm/ChainedConversion.h"
#include "platform/acm/StreamPlan.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The first driver's conversion for one pair of records; nullptr when none opens.
std::unique_ptr<AcmConversion> OpenWhole(const std::vector<RegisteredDriver>& drivers,
                                         std::span<const uint8_t> source,
                                         std::span<const uint8_t> destination) {
    for (const auto& d : drivers) {
        if (d.driver->CanConvert(source, destination)) {
            if (auto conversion = d.driver->OpenConversion(source, destination)) {
                return conversion;
            }
        }
    }
    return nullptr;
}

} // namespace

bool ValidRecord(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize) {
        return false;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    return w.wFormatTag == WAVE_FORMAT_PCM || record.size() >= kWaveFormatSize + w.cbSize;
}

bool ConversionExists(const std::vector<RegisteredDriver>& drivers, std::span<const uint8_t> source,
                      std::span<const uint8_t> destination, Staging staging) {
    return DriverFor(drivers, source, destination) != nullptr ||
           (staging == Staging::ThroughPcm &&
            !PlanThroughPcm(drivers, source, destination).empty());
}

std::unique_ptr<AcmConversion> OpenConversion(const std::vector<RegisteredDriver>& drivers,
                                              std::span<const uint8_t> source,
                                              std::span<const uint8_t> destination,
                                              Staging staging) {
    if (auto whole = OpenWhole(drivers, source, destination)) {
        return whole;
    }
    if (staging != Staging::ThroughPcm) {
        return nullptr;
    }
    std::vector<std::unique_ptr<AcmConversion>> stages;
    for (const StreamStage& stage : PlanThroughPcm(drivers, source, destination)) {
        auto conversion = OpenWhole(drivers, stage.source, stage.destination);
        if (!conversion) {
            return nullptr;
        }
        stages.push_back(std::move(conversion));
    }
    if (stages.empty()) {
        return nullptr;
    }
    return std::make_unique<ChainedConversion>(std::move(stages));
}

} // namespace sonabrix

#include "platform/acm/StreamOpening.h"

#include "platform/acm/ChainedConversion.h"
#include "platform/acm/StreamPlan.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The first driver's conversion for one pair of records; none when none opens, with the first
// library a driver missed.
DriverConversion OpenWhole(const std::vector<RegisteredDriver>& drivers,
                           std::span<const uint8_t> source, std::span<const uint8_t> destination,
                           const StreamSettings& settings) {
    DriverConversion refused;
    for (const auto& d : drivers) {
        if (d.driver->CanConvert(source, destination)) {
            auto opened = d.driver->MakeConversion(source, destination, settings);
            if (opened.conversion) {
                return opened;
            }
            if (refused.missingLibrary.empty()) {
                refused.missingLibrary = std::move(opened.missingLibrary);
            }
        }
    }
    return refused;
}

} // namespace

bool ValidRecord(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize) {
        return false;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    // PCM passes whatever its cbSize says; any other tag with a cbSize of 22 needs at least 40
    // bytes.
    return w.wFormatTag == WAVE_FORMAT_PCM || record.size() >= kWaveFormatSize + w.cbSize;
}

bool ConversionExists(const std::vector<RegisteredDriver>& drivers, std::span<const uint8_t> source,
                      std::span<const uint8_t> destination, Staging staging) {
    return DriverFor(drivers, source, destination) != nullptr ||
           (staging == Staging::ThroughPcm &&
            !PlanThroughPcm(drivers, source, destination).empty());
}

OpenedConversion OpenConversion(const std::vector<RegisteredDriver>& drivers,
                                std::span<const uint8_t> source,
                                std::span<const uint8_t> destination, Staging staging,
                                const StreamSettings& settings) {
    using Record = std::vector<uint8_t>;
    auto whole = OpenWhole(drivers, source, destination, settings);
    if (whole.conversion) {
        return {
            std::move(whole.conversion),
            {Record(source.begin(), source.end()), Record(destination.begin(), destination.end())},
            {}};
    }
    if (staging != Staging::ThroughPcm) {
        return {nullptr, {}, std::move(whole.missingLibrary)};
    }
    OpenedConversion opened;
    std::vector<std::unique_ptr<AcmConversion>> stages;
    for (const StreamStage& stage : PlanThroughPcm(drivers, source, destination)) {
        auto conversion = OpenWhole(drivers, stage.source, stage.destination, settings);
        if (!conversion.conversion) {
            return {nullptr, {}, std::move(conversion.missingLibrary)};
        }
        if (opened.formats.empty()) {
            opened.formats.push_back(stage.source);
        }
        opened.formats.push_back(stage.destination);
        stages.push_back(std::move(conversion.conversion));
    }
    if (stages.empty()) {
        return {nullptr, {}, std::move(whole.missingLibrary)};
    }
    opened.conversion = std::make_unique<ChainedConversion>(std::move(stages));
    return opened;
}

} // namespace sonabrix

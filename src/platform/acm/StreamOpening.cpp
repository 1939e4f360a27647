/*
 * Finds and opens the way from one format record to another. The whole conversion is tried first;
 * only if that opens nothing, and staging allows it, are the planned stages opened one by one and
 * joined in a ChainedConversion. ConversionExists relies on CanConvert alone, so its yes does not
 * promise that opening will succeed.
 */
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
            // A driver that accepts the pair but fails to open it is passed over, and the next one
            // gets its turn.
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
                                std::span<const uint8_t> destination, Staging staging) {
    using Record = std::vector<uint8_t>;
    if (auto whole = OpenWhole(drivers, source, destination)) {
        return {
            std::move(whole),
            {Record(source.begin(), source.end()), Record(destination.begin(), destination.end())}};
    }
    if (staging != Staging::ThroughPcm) {
        return {};
    }
    OpenedConversion opened;
    std::vector<std::unique_ptr<AcmConversion>> stages;
    for (const StreamStage& stage : PlanThroughPcm(drivers, source, destination)) {
        auto conversion = OpenWhole(drivers, stage.source, stage.destination);
        if (!conversion) {
            // Stages opened so far are released with the local vector, so a partial chain never
            // leaves here.
            return {};
        }
        // Each later stage starts from the record the one before it ends with, so only the first
        // source is added: two stages give three formats.
        if (opened.formats.empty()) {
            opened.formats.push_back(stage.source);
        }
        opened.formats.push_back(stage.destination);
        stages.push_back(std::move(conversion));
    }
    if (stages.empty()) {
        return {};
    }
    opened.conversion = std::make_unique<ChainedConversion>(std::move(stages));
    return opened;
}

} // namespace sonabrix

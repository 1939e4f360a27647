// Opening the conversion of a stream from one format record to another: by the first of the
// drivers that does the whole conversion and opens it, else (when allowed) in stages through
// PCM, each stage by the first driver that does it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

// Whether a stream may go in stages through PCM: only a stream opened without a driver handle.
enum class Staging { WholeOnly, ThroughPcm };

// A record holds its 18 fixed bytes and the extra bytes it announces (PCM records may omit
// cbSize's meaning, but their 18 bytes are always there).
bool ValidRecord(std::span<const uint8_t> record);

// Whether some driver converts source to destination, without opening anything.
bool ConversionExists(const std::vector<RegisteredDriver>& drivers, std::span<const uint8_t> source,
                      std::span<const uint8_t> destination, Staging staging);

// An opened conversion and the records it goes through: the source's, each stage's output,
// the destination's last.
struct OpenedConversion {
    std::unique_ptr<AcmConversion> conversion; // nullptr when there is no way
    std::vector<std::vector<uint8_t>> formats;
    // Without a conversion: the codec library that could not be loaded, when that was why.
    std::string missingLibrary;
};

// The conversion with the run's settings, with no conversion when there is no way or its
// drivers fail to open it.
OpenedConversion OpenConversion(const std::vector<RegisteredDriver>& drivers,
                                std::span<const uint8_t> source,
                                std::span<const uint8_t> destination, Staging staging,
                                const StreamSettings& settings);

} // namespace sonabrix

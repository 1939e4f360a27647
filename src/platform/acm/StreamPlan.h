// How a stream opened without a driver handle gets from one record to another: by the first
// driver that does the whole conversion, else in stages through PCM (decode, the PCM converter
// for rate, channels and bits, encode), each stage by the first driver that does it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

struct StreamStage {
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
};

// The stages through PCM from source to destination, two or three, or none when there is no
// such way. The PCM between them keeps what the destination can: 16 bits, or 24 or 32 where both
// ends are deeper; the destination's rate and channels.
std::vector<StreamStage> PlanThroughPcm(const std::vector<RegisteredDriver>& drivers,
                                        std::span<const uint8_t> source,
                                        std::span<const uint8_t> destination);

// The first of the drivers that converts source to destination, or nullptr.
std::shared_ptr<const AcmDriver> DriverFor(const std::vector<RegisteredDriver>& drivers,
                                           std::span<const uint8_t> source,
                                           std::span<const uint8_t> destination);

} // namespace sonabrix

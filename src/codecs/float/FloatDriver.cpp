#include "codecs/float/FloatDriver.h"

#include "codecs/CodecRecords.h"
#include <sonabrix/Names.h>
#include "codecs/float/FloatConversion.h"
#include "codecs/float/FloatRecords.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 1> kBits = {32};

FormatInfo FloatFormat(uint16_t /*tag*/, uint32_t rate, uint16_t bits, uint16_t channels) {
    return {Float32Record(rate, channels), SampleFormatName(rate, bits, channels)};
}

ConversionPlan Open(FloatConversion::Direction direction, const SampleLayout& source,
                    const SampleLayout& destination) {
    return [direction, source, destination] {
        return std::make_unique<FloatConversion>(direction, source, destination);
    };
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ReadFloatSource(source)) {
        const auto to = ReadPcmOutput(destination);
        if (to && from->SameFrames(*to)) {
            return Open(FloatConversion::Direction::FloatToPcm, *from, *to);
        }
        return {};
    }
    const auto from = ReadPcmInput(source);
    const auto to = ReadFloatDestination(destination);
    if (from && to && from->SameFrames(*to)) {
        return Open(FloatConversion::Direction::PcmToFloat, *from, *to);
    }
    return {};
}

} // namespace

FloatDriver::FloatDriver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix IEEE Float",
                    .longName = "IEEE Float Codec",
                    .copyright = kSonabrixCopyright,
                    .licensing = kSonabrixLicence,
                    .features = "Decodes 32 and 64-bit IEEE float, plain or extensible, to 8, "
                                "16, 24 and 32-bit PCM, and encodes that PCM to 32-bit float; "
                                "rounds to the nearest step and clips, and keeps 8 to 24-bit "
                                "PCM exact."},
          .tags = {{WAVE_FORMAT_IEEE_FLOAT, "IEEE Float", kWaveFormatSize}},
          .grid = {kPcmRates, kBits, kMonoAndStereo, FloatFormat},
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeFloatDriver() {
    return std::make_shared<const FloatDriver>();
}

} // namespace sonabrix

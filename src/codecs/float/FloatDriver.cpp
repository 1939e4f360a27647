#include "codecs/float/FloatDriver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/float/FloatConversion.h"
#include "codecs/float/FloatRecords.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 1> kBits = {32};
constexpr std::array<uint16_t, 1> kDoubleBits = {64};
constexpr std::array<uint16_t, 2> kAllBits = {32, 64};

// 32 bits at the source's own rate (float takes any), mono for mono and stereo otherwise.
std::vector<FormatInfo> SuggestFloat(std::span<const uint8_t> source) {
    // The shape serves to reject unsuitable sources and to give the channels; its rate, taken from
    // kPcmRates, is ignored. A 37000 Hz stereo source is thus suggested 37000 Hz float, not a
    // neighbouring listed rate.
    const auto shape = SuggestedShape(source, kPcmRates);
    if (!shape) {
        return {};
    }
    return {SampleFormat(WAVE_FORMAT_IEEE_FLOAT, ReadWaveFormat(source).nSamplesPerSec, 32,
                         shape->channels)};
}

// 32 bits first, then 64: the order the formats were added in.
std::vector<FormatInfo> FloatFormats(uint16_t tag) {
    return SampleFormatGrids(tag, kBits, kDoubleBits, kAllBits);
}

ConversionPlan Open(FloatConversion::Direction direction, const SampleLayout& source,
                    const SampleLayout& destination) {
    return [direction, source, destination](const StreamSettings&) {
        return DriverConversion(std::make_unique<FloatConversion>(direction, source, destination));
    };
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    // A source that reads as float is settled in this branch and does not fall through to the PCM
    // readers. SameFrames is required for each direction because the converters change only the
    // sample format, not rate or channels.
    if (const auto from = ReadFloatSource(source)) {
        if (const auto to = ReadPcmOutput(destination); to && from->SameFrames(*to)) {
            return Open(FloatConversion::Direction::FloatToPcm, *from, *to);
        }
        if (const auto to = ReadFloatDestination(destination); to && from->SameFrames(*to)) {
            return Open(FloatConversion::Direction::FloatToFloat, *from, *to);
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
                                "16, 24 and 32-bit PCM, encodes that PCM to 32 and 64-bit float "
                                "and float of one width to the other; rounds to the nearest step "
                                "and clips, and keeps 8 to 24-bit PCM exact."},
          .tags = {{WAVE_FORMAT_IEEE_FLOAT, "IEEE Float", "float",
                    kWaveFormatSize + kExtensibleExtra}},
          .grid = {kPcmRates, kBits, kMonoAndStereo, SampleFormat},
          .formats = FloatFormats,
          .suggest = SuggestFloat,
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeFloatDriver() {
    return std::make_shared<const FloatDriver>();
}

} // namespace sonabrix

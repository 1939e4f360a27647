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

FormatInfo FloatFormat(uint16_t /*tag*/, uint32_t rate, uint16_t bits, uint16_t channels) {
    return {Float32Record(rate, channels), SampleFormatName(rate, bits, channels)};
}

// The format of any rate, width and channels, as the listed ones are made: plain 32-bit mono and
// stereo records, extensible or 64-bit ones otherwise.
FormatInfo FloatFieldsFormat(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels) {
    if (bits == 32 && channels <= 2) {
        return FloatFormat(tag, rate, bits, channels);
    }
    return {SampleRecord(tag, rate, channels, bits), LayoutFormatName(rate, bits, channels)};
}

// 32 bits at the source's own rate (float takes any), mono for mono and stereo otherwise.
std::vector<FormatInfo> SuggestFloat(std::span<const uint8_t> source) {
    const auto shape = SuggestedShape(source, kPcmRates);
    if (!shape) {
        return {};
    }
    return {FloatFieldsFormat(WAVE_FORMAT_IEEE_FLOAT, ReadWaveFormat(source).nSamplesPerSec, 32,
                              shape->channels)};
}

// The first grid (32 bits, mono and stereo, by rate), then the formats added after it: 64 bits at
// its rates, both widths at the higher rates, then quad, 5.1 and 7.1 at 44.1 and 48 kHz.
std::vector<FormatInfo> FloatFormats(uint16_t tag) {
    std::vector<FormatInfo> out;
    const auto add = [&](std::span<const uint32_t> rates, std::span<const uint16_t> bits,
                         std::span<const uint16_t> channels) {
        for (const uint32_t rate : rates) {
            for (const uint16_t b : bits) {
                for (const uint16_t c : channels) {
                    out.push_back({SampleRecord(tag, rate, c, b), LayoutFormatName(rate, b, c)});
                }
            }
        }
    };
    for (const uint32_t rate : kPcmRates) {
        for (const uint16_t c : kMonoAndStereo) {
            out.push_back(FloatFormat(tag, rate, 32, c));
        }
    }
    add(kPcmRates, kDoubleBits, kMonoAndStereo);
    add(kHighRates, kAllBits, kMonoAndStereo);
    add(kSurroundRates, kAllBits, kSurroundChannels);
    return out;
}

ConversionPlan Open(FloatConversion::Direction direction, const SampleLayout& source,
                    const SampleLayout& destination) {
    return [direction, source, destination] {
        return std::make_unique<FloatConversion>(direction, source, destination);
    };
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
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
          .tags = {{WAVE_FORMAT_IEEE_FLOAT, "IEEE Float", kWaveFormatSize + kExtensibleExtra}},
          .grid = {kPcmRates, kBits, kMonoAndStereo, FloatFieldsFormat},
          .formats = FloatFormats,
          .suggest = SuggestFloat,
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeFloatDriver() {
    return std::make_shared<const FloatDriver>();
}

} // namespace sonabrix

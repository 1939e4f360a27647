#include "codecs/pcm/PcmDriver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/pcm/PcmConversion.h"
#include "codecs/pcm/PcmLayout.h"
#include "codecs/pcm/SoxrLibrary.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 2> kBits = {8, 16};

// The depths of the standard formats that came after the first grid's.
constexpr std::array<uint16_t, 4> kAllBits = {8, 16, 24, 32};
constexpr std::array<uint16_t, 2> kWideBits = {24, 32};

// 8 and 16 bits first, then 24 and 32: the order the formats were added in.
std::vector<FormatInfo> PcmFormats(uint16_t tag) {
    return SampleFormatGrids(tag, kBits, kWideBits, kAllBits);
}

// 16 bits at the source's own rate and channels.
std::vector<FormatInfo> SuggestPcm16(std::span<const uint8_t> source) {
    const auto layout = ReadPcmSource(source);
    // A 16-bit frame of more than 32767 channels has no block align a record can hold.
    if (!layout || layout->channels > 32767) {
        return {};
    }
    // A plain 16-bit record whatever the channel count: what the suggestion has always been.
    return {{Pcm16Record(layout->rate, layout->channels),
             SampleFormatName(layout->rate, 16, layout->channels)}};
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    const auto from = ReadPcmSource(source);
    const auto to = ReadPcmDestination(destination);
    if (!from || !to || !PcmConversion::Supports(*from, *to)) {
        return {};
    }
    return [from = *from, to = *to](const StreamSettings& settings) -> DriverConversion {
        if (auto conversion = PcmConversion::Open(from, to, settings.dither)) {
            return conversion;
        }
        return {nullptr, SoxrLibraryFailure()};
    };
}

} // namespace

PcmDriver::PcmDriver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix PCM",
                    .longName = "Microsoft PCM Converter",
                    .copyright = kSonabrixCopyright,
                    .licensing = "Sample-rate conversion by libsoxr, licensed under the GNU LGPL "
                                 "2.1.",
                    .features = "Converts PCM of 1 to 32 and 64 bits to 8, 16, 24 and 32 bits "
                                "and between channel layouts of up to 8 speakers, and resamples "
                                "between 1 kHz and 768 kHz.",
                    .support = ACMDRIVERDETAILS_SUPPORTF_CONVERTER},
          .tags = {{WAVE_FORMAT_PCM, "PCM", "pcm", kWaveFormatSize + kExtensibleExtra}},
          .grid = {.rates = {}, .bits = {}, .channels = {}, .format = SampleFormat},
          .formats = PcmFormats,
          .suggest = SuggestPcm16,
          .plan = Plan,
      }) {}

} // namespace sonabrix

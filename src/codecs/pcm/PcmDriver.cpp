#include "codecs/pcm/PcmDriver.h"

#include "codecs/CodecRecords.h"
#include <sonabrix/Names.h>
#include "codecs/pcm/PcmConversion.h"
#include "codecs/pcm/PcmLayout.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 2> kBits = {8, 16};

FormatInfo PcmFormat(uint16_t /*tag*/, uint32_t rate, uint16_t bits, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * w.nBlockAlign);
    w.wBitsPerSample = bits;
    return {MakeWaveFormatRecord(w), SampleFormatName(rate, bits, channels)};
}

// 16 bits at the source's own rate and channels.
std::vector<FormatInfo> SuggestPcm16(std::span<const uint8_t> source) {
    const auto layout = ReadPcmSource(source);
    // A 16-bit frame of more than 32767 channels has no block align a record can hold.
    if (!layout || layout->channels > 32767) {
        return {};
    }
    return {PcmFormat(WAVE_FORMAT_PCM, layout->rate, 16, layout->channels)};
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    const auto from = ReadPcmSource(source);
    const auto to = ReadPcmDestination(destination);
    if (!from || !to || !PcmConversion::Supports(*from, *to)) {
        return {};
    }
    return [from = *from, to = *to] { return PcmConversion::Open(from, to); };
}

} // namespace

PcmDriver::PcmDriver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix PCM",
                    .longName = "Microsoft PCM Converter",
                    .copyright = kSonabrixCopyright,
                    .licensing = "Sample-rate conversion by libsoxr, licensed under the GNU LGPL "
                                 "2.1.",
                    .features = "Converts PCM between 8, 16, 24 and 32 bits and channel layouts "
                                "(mono, stereo, downmix of multichannel sources) and resamples "
                                "between 1 kHz and 768 kHz.",
                    .support = ACMDRIVERDETAILS_SUPPORTF_CONVERTER},
          .tags = {{WAVE_FORMAT_PCM, "PCM", kWaveFormatSize}},
          .grid = {kPcmRates, kBits, kMonoAndStereo, PcmFormat},
          .suggest = SuggestPcm16,
          .plan = Plan,
      }) {}

} // namespace sonabrix

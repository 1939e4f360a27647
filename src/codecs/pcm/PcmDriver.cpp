#include "codecs/pcm/PcmDriver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/pcm/Dither.h"
#include "codecs/pcm/PcmConversion.h"
#include "codecs/pcm/PcmLayout.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 2> kBits = {8, 16};

// The depths of the standard formats that came after the first grid's.
constexpr std::array<uint16_t, 4> kAllBits = {8, 16, 24, 32};
constexpr std::array<uint16_t, 2> kWideBits = {24, 32};

// The first grid (rate, then bits of 8 and 16, then mono and stereo), then the formats added
// after it, so that what the first ones were found by stays: 24 and 32 bits at its rates, every
// depth at the higher rates, then quad, 5.1 and 7.1 at 44.1 and 48 kHz.
std::vector<FormatInfo> PcmFormats(uint16_t tag) {
    std::vector<FormatInfo> out;
    for (const FormatGrid& grid :
         {FormatGrid{kPcmRates, kBits, kMonoAndStereo, SampleFormat},
          FormatGrid{kPcmRates, kWideBits, kMonoAndStereo, SampleFormat},
          FormatGrid{kHighRates, kAllBits, kMonoAndStereo, SampleFormat},
          FormatGrid{kSurroundRates, kAllBits, kSurroundChannels, SampleFormat}}) {
        AppendGridFormats(grid, tag, out);
    }
    return out;
}

// A plain 16-bit record whatever the channel count: what the suggestion has always been.
FormatInfo PlainPcm16(uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(channels * 2);
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * w.nBlockAlign);
    w.wBitsPerSample = 16;
    return {MakeWaveFormatRecord(w), SampleFormatName(rate, 16, channels)};
}

// 16 bits at the source's own rate and channels.
std::vector<FormatInfo> SuggestPcm16(std::span<const uint8_t> source) {
    const auto layout = ReadPcmSource(source);
    // A 16-bit frame of more than 32767 channels has no block align a record can hold.
    if (!layout || layout->channels > 32767) {
        return {};
    }
    return {PlainPcm16(layout->rate, layout->channels)};
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    const auto from = ReadPcmSource(source);
    const auto to = ReadPcmDestination(destination);
    if (!from || !to || !PcmConversion::Supports(*from, *to)) {
        return {};
    }
    return [from = *from, to = *to, dither = PcmDither()] {
        return PcmConversion::Open(from, to, dither);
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
          .tags = {{WAVE_FORMAT_PCM, "PCM", kWaveFormatSize + kExtensibleExtra}},
          .grid = {.rates = {}, .bits = {}, .channels = {}, .format = SampleFormat},
          .formats = PcmFormats,
          .suggest = SuggestPcm16,
          .plan = Plan,
      }) {}

} // namespace sonabrix

#include "codecs/pcm/PcmDriver.h"

#include <array>

#include "codecs/FormatNames.h"
#include "codecs/pcm/PcmConversion.h"
#include "codecs/pcm/PcmLayout.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint32_t, 8> kStandardRates = {8000,  11025, 16000, 22050,
                                                    32000, 44100, 48000, 96000};
constexpr uint32_t kFormatsPerRate = 4; // 8 and 16 bits, mono and stereo

FormatInfo PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * w.nBlockAlign);
    w.wBitsPerSample = bits;
    return {MakeWaveFormatRecord(w), SampleFormatName(rate, bits, channels)};
}

} // namespace

MMRESULT PcmDriver::Details(DriverTexts& out) const {
    out.shortName = "Sonabrix PCM";
    out.longName = "Microsoft PCM Converter";
    out.copyright = "Copyright (C) the Sonabrix developers";
    out.licensing = "Sample-rate conversion by libsoxr, licensed under the GNU LGPL 2.1.";
    out.features = "Converts PCM between 8, 16, 24 and 32 bits and channel layouts (mono, "
                   "stereo, downmix of multichannel sources) and resamples between 1 kHz and "
                   "768 kHz.";
    out.support = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
    return MMSYSERR_NOERROR;
}

MMRESULT PcmDriver::FormatTags(std::vector<FormatTagInfo>& out) const {
    out = {{WAVE_FORMAT_PCM, "PCM", static_cast<uint32_t>(kWaveFormatSize),
            static_cast<uint32_t>(kStandardRates.size()) * kFormatsPerRate}};
    return MMSYSERR_NOERROR;
}

MMRESULT PcmDriver::Formats(uint16_t tag, std::vector<FormatInfo>& out) const {
    if (tag != WAVE_FORMAT_PCM) {
        return ACMERR_NOTPOSSIBLE;
    }
    out.clear();
    for (const uint32_t rate : kStandardRates) {
        for (const uint16_t bits : std::array<uint16_t, 2>{8, 16}) {
            for (const uint16_t channels : std::array<uint16_t, 2>{1, 2}) {
                out.push_back(PcmFormat(rate, channels, bits));
            }
        }
    }
    return MMSYSERR_NOERROR;
}

std::vector<FormatInfo> PcmDriver::Suggest(std::span<const uint8_t> source) const {
    const auto layout = ReadPcmSource(source);
    // A 16-bit frame of more than 32767 channels has no block align a record can hold.
    if (!layout || layout->channels > 32767) {
        return {};
    }
    return {PcmFormat(layout->rate, layout->channels, 16)};
}

bool PcmDriver::CanConvert(std::span<const uint8_t> source,
                           std::span<const uint8_t> destination) const {
    const auto from = ReadPcmSource(source);
    const auto to = ReadPcmDestination(destination);
    return from && to && PcmConversion::Supports(*from, *to);
}

std::unique_ptr<AcmConversion>
PcmDriver::OpenConversion(std::span<const uint8_t> source,
                          std::span<const uint8_t> destination) const {
    const auto from = ReadPcmSource(source);
    const auto to = ReadPcmDestination(destination);
    if (!from || !to) {
        return nullptr;
    }
    return PcmConversion::Open(*from, *to);
}

uint32_t PcmDriver::MaxFormatSize() const {
    return static_cast<uint32_t>(kWaveFormatSize);
}

} // namespace sonabrix

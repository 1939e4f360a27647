#include "codecs/g711/G711Driver.h"

#include <sonabrix/Names.h>

#include "codecs/CodecRecords.h"
#include "codecs/g711/G711Conversion.h"
#include "codecs/g711/G711Format.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::array<uint16_t, 1> kBits = {8};

FormatInfo G711Format(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = channels;
    // One byte per sample makes the byte rate rate x channels, 16000 for 8000 Hz stereo; the
    // 64-bit product cannot wrap before it is saturated.
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * channels);
    w.wBitsPerSample = bits;
    return {MakeWaveFormatRecord(w), SampleFormatName(rate, bits, channels)};
}

ConversionPlan Open(G711Conversion::Direction direction, const G711Layout& layout) {
    return [direction, layout](const StreamSettings&) {
        return DriverConversion(
            std::make_unique<G711Conversion>(layout.law, direction, layout.channels));
    };
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ReadG711Record(source, true)) {
        // A G.711 source settles the direction: a destination other than matching PCM gets an
        // empty plan, and compression is not tried.
        if (!IsPcm16(destination, from->rate, from->channels)) {
            return {};
        }
        return Open(G711Conversion::Direction::Expand, *from);
    }
    // An extensible destination is refused here, while an extensible source was accepted above.
    const auto to = ReadG711Record(destination, false);
    if (to && IsPcm16(source, to->rate, to->channels)) {
        return Open(G711Conversion::Direction::Compress, *to);
    }
    return {};
}

} // namespace

G711Driver::G711Driver()
    : StandardDriver({
          .texts = {.shortName = "Sonabrix G.711",
                    .longName = "CCITT G.711 A-Law and u-Law Codec",
                    .copyright = kSonabrixCopyright,
                    .licensing = kSonabrixLicence,
                    .features = "Compresses 16-bit PCM to CCITT G.711 A-law and u-law as the "
                                "ITU-T reference does, and expands the codes to 16-bit PCM, by "
                                "tables."},
          .tags = {{WAVE_FORMAT_ALAW, "CCITT A-Law", "alaw", kWaveFormatSize},
                   {WAVE_FORMAT_MULAW, "CCITT u-Law", "ulaw", kWaveFormatSize}},
          .grid = {kCodecRates, kBits, kMonoAndStereo, G711Format},
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeG711Driver() {
    return std::make_shared<const G711Driver>();
}

} // namespace sonabrix

#include "codecs/g711/G711Driver.h"

#include <optional>

#include "codecs/CodecRecords.h"
#include "codecs/FormatNames.h"
#include "codecs/g711/G711Conversion.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The fixed part without cbSize is all a G.711 record needs.
constexpr std::size_t kShortRecord = 16;
constexpr std::array<uint16_t, 1> kBits = {8};

struct G711Layout {
    g711::Law law;
    uint32_t rate;
    uint16_t channels;
};

std::optional<g711::Law> LawOf(uint16_t tag) {
    if (tag == WAVE_FORMAT_ALAW) {
        return g711::Law::ALaw;
    }
    if (tag == WAVE_FORMAT_MULAW) {
        return g711::Law::ULaw;
    }
    return std::nullopt;
}

// A G.711 record: 8 bits, one byte per channel and frame; plain, or extensible with the law's
// subformat when `allowExtensible`.
std::optional<G711Layout> ReadG711(std::span<const uint8_t> record, bool allowExtensible) {
    if (record.size() < kShortRecord) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    const bool extensible = w.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    if (extensible && !allowExtensible) {
        return std::nullopt;
    }
    // An extensible record names a law only when it holds its whole extension.
    const auto law = LawOf(extensible ? EffectiveFormatTag(record) : w.wFormatTag);
    if (!law || (extensible && ReadLE16(record, kWaveFormatSize) > 8) || w.wBitsPerSample != 8 ||
        w.nChannels == 0 || w.nBlockAlign != w.nChannels || w.nSamplesPerSec == 0) {
        return std::nullopt;
    }
    return G711Layout{*law, w.nSamplesPerSec, w.nChannels};
}

FormatInfo G711Format(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = channels;
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * channels);
    w.wBitsPerSample = bits;
    return {MakeWaveFormatRecord(w), SampleFormatName(rate, bits, channels)};
}

ConversionPlan Open(G711Conversion::Direction direction, const G711Layout& layout) {
    return [direction, layout] {
        return std::make_unique<G711Conversion>(layout.law, direction, layout.channels);
    };
}

ConversionPlan Plan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ReadG711(source, true)) {
        if (!IsPcm16(destination, from->rate, from->channels)) {
            return {};
        }
        return Open(G711Conversion::Direction::Expand, *from);
    }
    const auto to = ReadG711(destination, false);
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
          .tags = {{WAVE_FORMAT_ALAW, "CCITT A-Law", kWaveFormatSize},
                   {WAVE_FORMAT_MULAW, "CCITT u-Law", kWaveFormatSize}},
          .grid = {kCodecRates, kBits, kMonoAndStereo, G711Format},
          .plan = Plan,
      }) {}

std::shared_ptr<const AcmDriver> MakeG711Driver() {
    return std::make_shared<const G711Driver>();
}

} // namespace sonabrix

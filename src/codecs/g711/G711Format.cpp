#include "codecs/g711/G711Format.h"

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The fixed part without cbSize is all a G.711 record needs.
constexpr std::size_t kShortRecord = 16;

std::optional<g711::Law> LawOf(uint16_t tag) {
    if (tag == WAVE_FORMAT_ALAW) {
        return g711::Law::ALaw;
    }
    if (tag == WAVE_FORMAT_MULAW) {
        return g711::Law::ULaw;
    }
    return std::nullopt;
}

} // namespace

std::optional<G711Layout> ReadG711Record(std::span<const uint8_t> record, bool allowExtensible) {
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

} // namespace sonabrix

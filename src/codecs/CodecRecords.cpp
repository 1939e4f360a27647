#include "codecs/CodecRecords.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::size_t kExtensibleExtra = 22;
// The GUID of every standard subformat after its first two bytes (the tag).
constexpr std::array<uint8_t, 14> kSubFormatSuffix = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

uint32_t NearestRate(uint32_t rate, std::span<const uint32_t> rates) {
    const auto distance = [rate](uint32_t x) { return x > rate ? x - rate : rate - x; };
    uint32_t best = rates.front();
    for (const uint32_t r : rates) {
        if (distance(r) < distance(best)) {
            best = r;
        }
    }
    return best;
}

std::optional<CodecShape> SuggestedShape(std::span<const uint8_t> source,
                                         std::span<const uint32_t> rates) {
    // Plain PCM records may omit cbSize.
    if (source.size() < 16) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(source);
    if (w.wFormatTag != WAVE_FORMAT_PCM || w.nChannels == 0 || w.nSamplesPerSec == 0) {
        return std::nullopt;
    }
    return CodecShape{NearestRate(w.nSamplesPerSec, rates),
                      static_cast<uint16_t>(w.nChannels == 1 ? 1 : 2)};
}

uint16_t EffectiveFormatTag(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize) {
        return 0;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (w.wFormatTag != WAVE_FORMAT_EXTENSIBLE) {
        return w.wFormatTag;
    }
    if (w.cbSize < kExtensibleExtra || record.size() < kWaveFormatSize + kExtensibleExtra) {
        return WAVE_FORMAT_EXTENSIBLE;
    }
    const auto suffix = record.subspan(26, kSubFormatSuffix.size());
    if (!std::equal(suffix.begin(), suffix.end(), kSubFormatSuffix.begin())) {
        return WAVE_FORMAT_EXTENSIBLE;
    }
    return ReadLE16(record, 24);
}

std::vector<uint8_t> Pcm16Record(uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(channels * 2u);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.wBitsPerSample = 16;
    return MakeWaveFormatRecord(w);
}

bool IsPcm16(std::span<const uint8_t> record, uint32_t rate, uint16_t channels) {
    if (record.size() < kWaveFormatSize) {
        return false;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    return w.wFormatTag == WAVE_FORMAT_PCM && w.wBitsPerSample == 16 && w.nChannels == channels &&
           w.nSamplesPerSec == rate && w.nBlockAlign == channels * 2u &&
           w.nAvgBytesPerSec == static_cast<uint64_t>(rate) * w.nBlockAlign;
}

} // namespace sonabrix

#include "codecs/CodecRecords.h"

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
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

std::vector<uint8_t> Pcm16Record(uint32_t rate, uint16_t channels) {
    return MakeSampleRecord(rate, channels, 16);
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

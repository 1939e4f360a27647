/*
 * Builds and checks the sample records that codecs convert to and from, and picks the nearest
 * supported shape for a PCM source. Speaker masks matter only on the extensible path.
 */
#include "codecs/CodecRecords.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {

uint32_t StandardChannelMask(uint16_t channels) {
    // Front left and right, centre, LFE, back left and right, side left and right; back centre.
    constexpr std::array<uint32_t, 9> kMasks = {0, 0x4, 0x3, 0xB, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    // Six channels give 0x3F; a count past the table gives 0, which assigns no speakers.
    return channels < kMasks.size() ? kMasks[channels] : 0;
}

std::vector<uint8_t> SampleRecord(uint16_t tag, uint32_t rate, uint16_t channels, uint16_t bits,
                                  uint32_t mask) {
    // Stereo PCM of 24 bits goes the extensible way, stereo float of 32 stays plain. A plain
    // record has no field for the mask, so one passed in is dropped.
    if (channels <= 2 && (tag == WAVE_FORMAT_IEEE_FLOAT || bits <= 16)) {
        return MakeSampleRecord(rate, channels, bits, tag);
    }
    return MakeExtensibleSampleRecord(rate, channels, bits, tag,
                                      mask != 0 ? mask : StandardChannelMask(channels));
}

uint32_t NearestRate(uint32_t rate, std::span<const uint32_t> rates) {
    const auto distance = [rate](uint32_t x) { return x > rate ? x - rate : rate - x; };
    // The list must not be empty.
    uint32_t best = rates.front();
    for (const uint32_t r : rates) {
        // Strictly less keeps the earlier entry on a tie, which is the lower rate only in an
        // ascending list: 19025 lies 3025 from both 16000 and 22050 and gives 16000.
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
    // With the default rates, six channels at 96000 Hz become stereo at 48000 Hz.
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

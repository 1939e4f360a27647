/*
 * Reads wave format records into checked MsAdpcmFormat values and builds the standard records.
 * BlockCapacity ties the two directions together: the reader uses it as the upper limit for
 * samplesPerBlock, the builder takes samplesPerBlock from it. The arithmetic on a format counts on
 * the reader's checks, above all that channels is not 0.
 */
#include "codecs/msadpcm/MsAdpcmFormat.h"

#include <algorithm>

#include "codecs/CodecRecords.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::msadpcm {
namespace {

// wSamplesPerBlock and wNumCoef before the pairs.
constexpr std::size_t kFieldsBytes = 4;
// The predictor index is a byte: pairs past the 256th can never be chosen.
constexpr std::size_t kMaxUsablePairs = 256;

} // namespace

// Channels must not be 0, as it divides here.
std::size_t MsAdpcmFormat::FramesIn(std::size_t bytes) const {
    if (bytes < HeaderBytes()) {
        return 0;
    }
    // The division drops a frame whose codes are incomplete. Stereo, 20 bytes: 6 after the 14 of
    // headers, so 2 + 6 * 2 / 2 = 8 frames.
    const std::size_t frames = 2 + (bytes - HeaderBytes()) * 2 / channels;
    // Bytes past the last coded frame add nothing, since samplesPerBlock may be below the block's
    // capacity.
    return std::min<std::size_t>(frames, samplesPerBlock);
}

uint32_t BlockCapacity(uint32_t blockAlign, uint16_t channels) {
    const uint32_t header = 7u * channels;
    if (channels == 0 || blockAlign < header) {
        return 0;
    }
    // Mono, 256 bytes: 249 * 8 / 4 + 2 = 500 samples.
    return (blockAlign - header) * 8 / (4u * channels) + 2;
}

std::optional<MsAdpcmFormat> ReadMsAdpcmFormat(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize || EffectiveFormatTag(record) != WAVE_FORMAT_ADPCM) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    // Bytes after the fixed part that both cbSize and the record hold.
    const std::size_t extra = std::min<std::size_t>(w.cbSize, record.size() - kWaveFormatSize);
    const std::size_t skip = w.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? kExtensibleExtra : 0;
    if (extra < skip + kFieldsBytes) {
        return std::nullopt;
    }
    const std::size_t at = kWaveFormatSize + skip;
    const uint16_t samplesPerBlock = ReadLE16(record, at);
    const uint16_t pairs = ReadLE16(record, at + 2);
    // The subtraction can't wrap, because extra was found to cover skip and the fields. Seven
    // pairs need 28 bytes, so a plain record needs an extra of at least 32.
    if (pairs == 0 || extra - skip - kFieldsBytes < 4u * pairs) {
        return std::nullopt;
    }
    // Computed before the channel count is checked, which works because zero channels give
    // capacity 0.
    const uint32_t capacity = BlockCapacity(w.nBlockAlign, w.nChannels);
    if (w.nChannels < 1 || w.nChannels > 2 || w.nSamplesPerSec == 0 || w.wBitsPerSample != 4 ||
        samplesPerBlock < 2 || samplesPerBlock > capacity) {
        return std::nullopt;
    }
    MsAdpcmFormat format{w.nSamplesPerSec, w.nChannels, w.nBlockAlign, samplesPerBlock, {}};
    // The record must hold every pair it declares, even those dropped here.
    const std::size_t usable = std::min<std::size_t>(pairs, kMaxUsablePairs);
    for (std::size_t i = 0; i < usable; ++i) {
        const std::size_t pair = at + kFieldsBytes + 4 * i;
        // The cast restores the sign: 0xFF00 becomes -256.
        format.coefficients.push_back({static_cast<int16_t>(ReadLE16(record, pair)),
                                       static_cast<int16_t>(ReadLE16(record, pair + 2))});
    }
    return format;
}

std::vector<uint8_t> StandardMsAdpcmRecord(uint32_t rate, uint16_t channels) {
    // Rates under 11025 divide to 0 and are raised to 1. Stereo at 44100 gives 256 * 2 * 4 = 2048
    // bytes and 2036 samples, hence 44359 bytes a second.
    const auto blockAlign =
        static_cast<uint16_t>(256u * channels * std::max<uint32_t>(1, rate / 11025));
    const auto samplesPerBlock = static_cast<uint16_t>(BlockCapacity(blockAlign, channels));
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_ADPCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // A block too wide for the 16-bit field wraps to one that holds no samples: the record is
    // then one no plan takes, and its byte rate 0.
    w.nAvgBytesPerSec = samplesPerBlock == 0
                            ? 0
                            : SaturateCast<uint32_t>(uint64_t{rate} * blockAlign / samplesPerBlock);
    w.nBlockAlign = blockAlign;
    w.wBitsPerSample = 4;
    // 4 + 4 * 7 = 32 bytes, which with the fixed 18 make the 50 the driver states for its tag.
    std::vector<uint8_t> extra(kFieldsBytes + 4 * kStandardCoefficients.size());
    WriteLE16(extra, 0, samplesPerBlock);
    WriteLE16(extra, 2, static_cast<uint16_t>(kStandardCoefficients.size()));
    for (std::size_t i = 0; i < kStandardCoefficients.size(); ++i) {
        WriteLE16(extra, kFieldsBytes + 4 * i,
                  static_cast<uint16_t>(kStandardCoefficients[i].first));
        WriteLE16(extra, kFieldsBytes + 4 * i + 2,
                  static_cast<uint16_t>(kStandardCoefficients[i].second));
    }
    return MakeWaveFormatRecord(w, extra);
}

} // namespace sonabrix::msadpcm

/*
 * Translates between raw wave format records and the block layout the codec works with. Reading
 * and writing both take the samples per block from ImaSamplesPerBlock, so a record written here
 * agrees with the check made on reading.
 */
#include "codecs/ima/ImaAdpcmFormat.h"

#include <algorithm>

#include "codecs/CodecRecords.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::size_t kSamplesPerBlockAt = kWaveFormatSize;

} // namespace

uint32_t ImaAdpcmFormat::FramesIn(uint64_t bytes) const {
    const uint32_t header = HeaderBytes();
    if (bytes < header) {
        return 0;
    }
    // The cap at blockAlign keeps the result within one block, and the division drops a partial
    // group. In stereo, 100 bytes give (100 - 8) / 8 = 11 groups, so 89 frames; a header alone
    // gives 1.
    const uint64_t groups = (std::min<uint64_t>(bytes, blockAlign) - header) / header;
    return static_cast<uint32_t>(groups * 8 + 1);
}

// The block align must cover the headers, or the unsigned subtraction wraps. Mono with 256 bytes
// gives 252 * 8 / 4 + 1 = 505.
uint32_t ImaSamplesPerBlock(uint32_t blockAlign, uint32_t channels) {
    return (blockAlign - 4 * channels) * 8 / (4 * channels) + 1;
}

uint16_t ImaStandardBlockAlign(uint32_t rate, uint16_t channels) {
    // The division is whole, and max keeps rates below 11025 at factor 1: 8000 mono gives 256,
    // 44100 stereo 2048.
    return static_cast<uint16_t>(256u * channels * std::max<uint32_t>(1, rate / 11025));
}

std::optional<ImaAdpcmFormat> ReadImaAdpcmRecord(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize || EffectiveFormatTag(record) != WAVE_FORMAT_IMA_ADPCM) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    const uint16_t extra =
        w.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? kExtensibleExtra : kImaRecordExtra;
    // Both the declared and the actual size must reach the extra fields before the samples per
    // block are read from them.
    if (w.cbSize < extra || record.size() < kWaveFormatSize + extra) {
        return std::nullopt;
    }
    const uint32_t group = 4u * w.nChannels;
    // The channel test comes first, so that a zero group never reaches the remainder.
    if (w.nChannels < 1 || w.nChannels > 2 || w.nSamplesPerSec == 0 || w.wBitsPerSample != 4 ||
        w.nBlockAlign <= group || w.nBlockAlign % group != 0) {
        return std::nullopt;
    }
    const uint32_t samplesPerBlock = ImaSamplesPerBlock(w.nBlockAlign, w.nChannels);
    if (ReadLE16(record, kSamplesPerBlockAt) != samplesPerBlock) {
        return std::nullopt;
    }
    return ImaAdpcmFormat{w.nSamplesPerSec, w.nChannels, w.nBlockAlign, samplesPerBlock};
}

std::vector<uint8_t> ImaAdpcmRecord(uint32_t rate, uint16_t channels, uint16_t blockAlign) {
    const uint32_t samplesPerBlock = ImaSamplesPerBlock(blockAlign, channels);
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // The product is taken in 64 bits so that high rates do not overflow; 11025 * 256 / 505 gives
    // 5588.
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * blockAlign / samplesPerBlock);
    w.nBlockAlign = blockAlign;
    w.wBitsPerSample = 4;
    std::array<uint8_t, kImaRecordExtra> extra{};
    WriteLE16(extra, 0, static_cast<uint16_t>(samplesPerBlock));
    return MakeWaveFormatRecord(w, extra);
}

} // namespace sonabrix

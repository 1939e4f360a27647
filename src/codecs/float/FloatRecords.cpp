#include "codecs/float/FloatRecords.h"

#include "codecs/CodecRecords.h"
#include "codecs/pcm/PcmLayout.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The fixed part without cbSize: what libsndfile writes for float.
constexpr std::size_t kShortRecord = 16;

// The product is taken in 32 bits, where it cannot overflow: 6 channels of 32 bits need a
// blockAlign of 24, and 16384 channels need 65536, which no 16-bit field can match.
bool Consistent(const SampleLayout& l) {
    return l.channels >= 1 && l.rate >= 1 &&
           uint32_t{l.blockAlign} == uint32_t{l.channels} * l.bits / 8;
}

std::optional<SampleLayout> ReadFloat(std::span<const uint8_t> record, bool allowPartial) {
    if (record.size() < kShortRecord) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // The subformat names float only for a record that holds the whole extension, the
        // valid bits among it.
        if (SubFormatTag(record) != WAVE_FORMAT_IEEE_FLOAT) {
            return std::nullopt;
        }
        const uint16_t valid = ReadLE16(record, kWaveFormatSize);
        if (valid > w.wBitsPerSample || (!allowPartial && valid != w.wBitsPerSample)) {
            return std::nullopt;
        }
    } else if (w.wFormatTag != WAVE_FORMAT_IEEE_FLOAT) {
        return std::nullopt;
    }
    const SampleLayout layout{w.nSamplesPerSec, w.nChannels, w.wBitsPerSample, w.nBlockAlign};
    if (!Consistent(layout)) {
        return std::nullopt;
    }
    return layout;
}

} // namespace

std::optional<SampleLayout> ReadFloatSource(std::span<const uint8_t> record) {
    auto layout = ReadFloat(record, true);
    // Consistent lets a width of 0 with a blockAlign of 0 through; this test stops it, which also
    // keeps the frame size non-zero for FrameConversion's divisions.
    if (layout && (layout->bits == 32 || layout->bits == 64)) {
        return layout;
    }
    return std::nullopt;
}

std::optional<SampleLayout> ReadFloatDestination(std::span<const uint8_t> record) {
    auto layout = ReadFloat(record, false);
    if (layout && (layout->bits == 32 || layout->bits == 64)) {
        return layout;
    }
    return std::nullopt;
}

std::optional<SampleLayout> ReadPcmInput(std::span<const uint8_t> record) {
    const auto pcm = ReadPcmSource(record);
    // Wider samples must stop here, because EncoderFrom treats any width other than 8, 16 or 24 as
    // 32 bits and would read them at the wrong stride.
    if (!pcm || pcm->bits > 32) {
        return std::nullopt;
    }
    return SampleLayout{pcm->rate, pcm->channels, pcm->bits, pcm->blockAlign};
}

std::optional<SampleLayout> ReadPcmOutput(std::span<const uint8_t> record) {
    const auto pcm = ReadPcmDestination(record);
    if (!pcm) {
        return std::nullopt;
    }
    return SampleLayout{pcm->rate, pcm->channels, pcm->bits, pcm->blockAlign};
}

std::vector<uint8_t> Float32Record(uint32_t rate, uint16_t channels) {
    return SampleRecord(WAVE_FORMAT_IEEE_FLOAT, rate, channels, 32);
}

} // namespace sonabrix

#include "codecs/pcm/PcmLayout.h"

#include <algorithm>
#include <array>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The fixed part without cbSize is all a plain PCM record needs.
constexpr std::size_t kPcmRecordMinimum = 16;
// KSDATAFORMAT_SUBTYPE_PCM as stored: the tag in the first two bytes, then the common suffix.
constexpr std::array<uint8_t, 16> kPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool Consistent(const PcmLayout& l) {
    return l.channels >= 1 && l.rate >= 1 &&
           static_cast<uint32_t>(l.blockAlign) == uint32_t{l.channels} * l.bits / 8;
}

std::optional<PcmLayout> ReadLayout(std::span<const uint8_t> record, bool allowExtensible) {
    if (record.size() < kPcmRecordMinimum) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    PcmLayout layout{w.nSamplesPerSec, w.nChannels, w.wBitsPerSample, w.nBlockAlign, 0};
    if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE && allowExtensible) {
        if (w.cbSize < kExtensibleExtra || record.size() < kWaveFormatSize + kExtensibleExtra) {
            return std::nullopt;
        }
        const auto subFormat = record.subspan(24, kPcmSubFormat.size());
        if (!std::equal(subFormat.begin(), subFormat.end(), kPcmSubFormat.begin())) {
            return std::nullopt;
        }
        // Fewer valid bits than the container are left-justified: full scale stays the same.
        if (ReadLE16(record, 18) > layout.bits) {
            return std::nullopt;
        }
        layout.channelMask = ReadLE32(record, 20);
    } else if (w.wFormatTag != WAVE_FORMAT_PCM) {
        return std::nullopt;
    }
    if (!Consistent(layout)) {
        return std::nullopt;
    }
    return layout;
}

} // namespace

std::optional<PcmLayout> ReadPcmSource(std::span<const uint8_t> record) {
    auto layout = ReadLayout(record, true);
    if (layout &&
        (layout->bits == 8 || layout->bits == 16 || layout->bits == 24 || layout->bits == 32)) {
        return layout;
    }
    return std::nullopt;
}

std::optional<PcmLayout> ReadPcmDestination(std::span<const uint8_t> record) {
    auto layout = ReadLayout(record, false);
    if (layout && (layout->bits == 8 || layout->bits == 16)) {
        return layout;
    }
    return std::nullopt;
}

} // namespace sonabrix

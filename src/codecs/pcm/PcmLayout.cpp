/*
 * Turns the bytes of a format record into a PcmLayout, or into nothing when the converter cannot
 * use it. Both public readers go through ReadLayout, whose flag tightens the checks for a
 * destination. The tag decides how the bit counts are checked, then the range and block align
 * checks apply to both kinds of record.
 */
#include "codecs/pcm/PcmLayout.h"

#include "codecs/CodecRecords.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The fixed part without cbSize is all a plain PCM record needs.
constexpr std::size_t kPcmRecordMinimum = 16;

// The container of `bits` in whole bytes; 0 for a width the converter does not read.
uint16_t Container(uint16_t bits) {
    if (bits == 64) {
        return 64;
    }
    if (bits < 1 || bits > 32) {
        return 0;
    }
    // Rounds up to whole bytes: 12 bits give 19 / 8 * 8 = 16.
    return static_cast<uint16_t>((bits + 7) / 8 * 8);
}

std::optional<PcmLayout> ReadLayout(std::span<const uint8_t> record, bool destination) {
    if (record.size() < kPcmRecordMinimum) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    PcmLayout layout{w.nSamplesPerSec, w.nChannels, Container(w.wBitsPerSample), 0, 0};
    if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (SubFormatTag(record) != WAVE_FORMAT_PCM || w.wBitsPerSample % 8 != 0) {
            return std::nullopt;
        }
        const uint16_t valid = ReadLE16(record, 18);
        if (valid > w.wBitsPerSample || (destination && valid != w.wBitsPerSample)) {
            return std::nullopt;
        }
        layout.channelMask = ReadLE32(record, 20);
    } else if (w.wFormatTag != WAVE_FORMAT_PCM ||
               (destination && w.wBitsPerSample != layout.bits)) {
        return std::nullopt;
    }
    if (layout.bits == 0 || layout.channels < 1 || layout.rate < 1) {
        return std::nullopt;
    }
    // In 32 bits the product cannot wrap, so a frame too large for the 16-bit blockAlign is caught
    // below.
    const uint32_t frame = uint32_t{layout.channels} * layout.bits / 8;
    if (frame > 0xFFFF) {
        return std::nullopt;
    }
    layout.blockAlign = static_cast<uint16_t>(frame);
    // A 16-bit stereo source has frames of 4 bytes, so a block align of 8 passes and 6 does not.
    // Zero needs its own test because 0 % 4 is 0.
    const bool alignOk =
        destination ? w.nBlockAlign == frame : w.nBlockAlign != 0 && w.nBlockAlign % frame == 0;
    if (!alignOk) {
        return std::nullopt;
    }
    return layout;
}

} // namespace

std::optional<PcmLayout> ReadPcmSource(std::span<const uint8_t> record) {
    return ReadLayout(record, false);
}

std::optional<PcmLayout> ReadPcmDestination(std::span<const uint8_t> record) {
    auto layout = ReadLayout(record, true);
    // ReadLayout also accepts 64 bits, which can only be read.
    if (layout && layout->bits <= 32) {
        return layout;
    }
    return std::nullopt;
}

} // namespace sonabrix

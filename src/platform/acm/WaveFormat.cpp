#include "platform/acm/WaveFormat.h"

#include <algorithm>
#include <array>
#include <bit>

#include <sonabrix/AudioFormat.h>

#include "platform/Bytes.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

// The GUID of every standard subformat after its first two bytes (the tag).
constexpr std::array<uint8_t, 14> kSubFormatSuffix = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The GUID of the Ambisonic B-format subformats after their first two bytes (the tag, PCM or
// float), as stored.
constexpr std::array<uint8_t, 14> kAmbisonicSuffix = {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                                      0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};
// These offsets count from the start of the whole record, so code that fills only the extension
// subtracts the 18 fixed bytes.
constexpr std::size_t kValidBitsAt = 18;
constexpr std::size_t kChannelMaskAt = 20;
constexpr std::size_t kSubFormatAt = 24;

} // namespace

WAVEFORMATEX ReadWaveFormat(std::span<const uint8_t> record) {
    // Zero-filled before the copy, so a 16-byte record gives a cbSize of 0 and nothing past its
    // end is read.
    std::array<uint8_t, kWaveFormatSize> b{};
    std::copy_n(record.begin(), std::min(record.size(), b.size()), b.begin());
    WAVEFORMATEX w;
    w.wFormatTag = ReadLE16(b, 0);
    w.nChannels = ReadLE16(b, 2);
    w.nSamplesPerSec = ReadLE32(b, 4);
    w.nAvgBytesPerSec = ReadLE32(b, 8);
    w.nBlockAlign = ReadLE16(b, 12);
    w.wBitsPerSample = ReadLE16(b, 14);
    w.cbSize = ReadLE16(b, 16);
    return w;
}

void WriteWaveFormat(const WAVEFORMATEX& w, std::span<uint8_t> out) {
    WriteLE16(out, 0, w.wFormatTag);
    WriteLE16(out, 2, w.nChannels);
    WriteLE32(out, 4, w.nSamplesPerSec);
    WriteLE32(out, 8, w.nAvgBytesPerSec);
    WriteLE16(out, 12, w.nBlockAlign);
    WriteLE16(out, 14, w.wBitsPerSample);
    WriteLE16(out, 16, w.cbSize);
}

std::vector<uint8_t> MakeWaveFormatRecord(WAVEFORMATEX wfx, std::span<const uint8_t> extra) {
    std::vector<uint8_t> record(kWaveFormatSize + extra.size());
    // Replaces whatever cbSize the caller passed in, so the field follows the extra bytes actually
    // appended.
    wfx.cbSize = SaturateCast<uint16_t>(extra.size());
    WriteWaveFormat(wfx, record);
    std::copy(extra.begin(), extra.end(), record.begin() + kWaveFormatSize);
    return record;
}

namespace {

WAVEFORMATEX SampleFields(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t tag) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // Two channels of 16 bits give 4 bytes per block, and at 44100 Hz 176400 bytes per second.
    // Both products are formed in wider types, so they cannot wrap before being narrowed.
    w.nBlockAlign = SaturateCast<uint16_t>(uint32_t{channels} * (bits / 8u));
    w.nAvgBytesPerSec = SaturateCast<uint32_t>(uint64_t{rate} * w.nBlockAlign);
    w.wBitsPerSample = bits;
    return w;
}

} // namespace

std::vector<uint8_t> MakeSampleRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                      uint16_t tag) {
    return MakeWaveFormatRecord(SampleFields(rate, channels, bits, tag));
}

std::vector<uint8_t> MakeExtensibleSampleRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                                uint16_t tag, uint32_t mask) {
    std::vector<uint8_t> extra(kExtensibleExtra);
    // Within extra, the valid bits land at byte 0, the mask at 2 and the tag at 6; the GUID's
    // remaining 14 bytes fill 8 to 21.
    WriteLE16(extra, kValidBitsAt - kWaveFormatSize, bits);
    WriteLE32(extra, kChannelMaskAt - kWaveFormatSize, mask);
    WriteLE16(extra, kSubFormatAt - kWaveFormatSize, tag);
    std::ranges::copy(kSubFormatSuffix, extra.begin() + (kSubFormatAt - kWaveFormatSize + 2));
    return MakeWaveFormatRecord(SampleFields(rate, channels, bits, WAVE_FORMAT_EXTENSIBLE), extra);
}

uint32_t ExtensibleChannelMask(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize + kExtensibleExtra) {
        return 0;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (w.wFormatTag != WAVE_FORMAT_EXTENSIBLE || w.cbSize < kExtensibleExtra) {
        return 0;
    }
    return ReadLE32(record, kChannelMaskAt);
}

bool MaskFitsChannels(uint32_t mask, uint16_t channels) {
    // Mask 0x3 has two bits set, so it fits 2 channels and not 1. Zero channels fit no mask, not
    // even an empty one.
    return channels > 0 && std::popcount(mask) == channels;
}

void CopyChannelMask(std::span<const uint8_t> from, std::span<uint8_t> to) {
    const uint32_t mask = ExtensibleChannelMask(from);
    const uint16_t channels = ReadWaveFormat(from).nChannels;
    // A nonzero mask in to also proves that it is an extensible record long enough to be written
    // at offset 20; one whose mask is 0 stays unchanged. A zero mask in from never fits, so it
    // cannot erase an existing one.
    if (ExtensibleChannelMask(to) != 0 && ReadWaveFormat(to).nChannels == channels &&
        MaskFitsChannels(mask, channels)) {
        WriteLE32(to, kChannelMaskAt, mask);
    }
}

uint16_t EffectiveFormatTag(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize) {
        return 0;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (w.wFormatTag != WAVE_FORMAT_EXTENSIBLE) {
        return w.wFormatTag;
    }
    if (w.cbSize < kExtensibleExtra) {
        return WAVE_FORMAT_EXTENSIBLE;
    }
    return StandardSubFormat(record.subspan(kWaveFormatSize));
}

uint16_t StandardSubFormat(std::span<const uint8_t> extra) {
    if (extra.size() < kExtensibleExtra) {
        return WAVE_FORMAT_EXTENSIBLE;
    }
    const auto at = kSubFormatAt - kWaveFormatSize;
    const auto suffix = extra.subspan(at + 2, kSubFormatSuffix.size());
    if (!std::equal(suffix.begin(), suffix.end(), kSubFormatSuffix.begin())) {
        return WAVE_FORMAT_EXTENSIBLE;
    }
    return ReadLE16(extra, at);
}

uint16_t SubFormatTag(std::span<const uint8_t> record) {
    const uint16_t tag = EffectiveFormatTag(record);
    // EffectiveFormatTag also answers EXTENSIBLE for records too short for a subformat, so the
    // lengths are checked again before the GUID is read below.
    if (tag != WAVE_FORMAT_EXTENSIBLE || record.size() < kWaveFormatSize + kExtensibleExtra ||
        ReadWaveFormat(record).cbSize < kExtensibleExtra) {
        return tag;
    }
    const auto suffix = record.subspan(kSubFormatAt + 2, kAmbisonicSuffix.size());
    const uint16_t sub = ReadLE16(record, kSubFormatAt);
    if (std::ranges::equal(suffix, kAmbisonicSuffix) &&
        (sub == WAVE_FORMAT_PCM || sub == WAVE_FORMAT_IEEE_FLOAT)) {
        return sub;
    }
    return tag;
}

std::optional<uint32_t> FramesPerBlock(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize) {
        return std::nullopt; // no tag to tell
    }
    return AudioFormat::FromRecord(record).FramesPerBlock();
}

} // namespace sonabrix

/*
 * Builds and reads MPEG Layer-3 format records and works out frame sizes from the sample rate.
 * Both readers start from ReadShape, which checks the tag, length, channels and rate; decoding
 * needs nothing further, while encoding also checks the extension and the bit rate. The writer and
 * the encoding reader share the same field offsets.
 */
#include "codecs/mp3/Mp3Format.h"

#include <algorithm>

#include "codecs/CodecRecords.h"
#include "codecs/mp3/Mp3StandardFormats.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Offsets count from the start of the record: 18, 20, 24, 26 and 28, with the last field ending at
// kMp3RecordSize, 30.
constexpr std::size_t kIdAt = kWaveFormatSize;
constexpr std::size_t kFlagsAt = kIdAt + 2;
constexpr std::size_t kBlockSizeAt = kFlagsAt + 4;
constexpr std::size_t kFramesPerBlockAt = kBlockSizeAt + 2;
constexpr std::size_t kCodecDelayAt = kFramesPerBlockAt + 2;

// The fixed part's rate and channels, and the extra bytes the record announces present.
std::optional<WAVEFORMATEX> ReadShape(std::span<const uint8_t> record) {
    // The fixed part must be present before its fields are read; cbSize comes from it and can be
    // checked only afterwards.
    if (record.size() < kWaveFormatSize || EffectiveFormatTag(record) != WAVE_FORMAT_MPEGLAYER3) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (record.size() < kWaveFormatSize + w.cbSize || w.nChannels < 1 || w.nChannels > 2 ||
        !IsMpegRate(w.nSamplesPerSec)) {
        return std::nullopt;
    }
    return w;
}

} // namespace

bool IsMpegRate(uint32_t rate) {
    return std::find(kMpegRates.begin(), kMpegRates.end(), rate) != kMpegRates.end();
}

// Meant for rates in kMpegRates, where nothing lies between 24000 and 32000; other values are not
// rejected here.
bool IsMpeg1Rate(uint32_t rate) {
    return rate >= 32000;
}

uint32_t Mp3SamplesPerFrame(uint32_t rate) {
    return IsMpeg1Rate(rate) ? 1152 : 576;
}

// 128 kbit/s at 44100 Hz gives 144 x 128000 / 44100 = 417. The product is formed in 64 bits, and
// the rate must not be 0.
uint32_t Mp3FrameBytes(uint32_t kbps, uint32_t rate) {
    const uint64_t slots = IsMpeg1Rate(rate) ? 144 : 72;
    return static_cast<uint32_t>(slots * kbps * 1000 / rate);
}

std::vector<uint8_t> Mp3Record(uint32_t rate, uint16_t channels, uint32_t kbps) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nAvgBytesPerSec = kbps * 1000 / 8;
    w.nBlockAlign = 1;
    w.wBitsPerSample = 0;
    std::array<uint8_t, kMp3RecordExtra> extra{};
    const std::span<uint8_t> e(extra);
    // The extra bytes start after the fixed part, so its size is taken off each offset: the flags
    // at 20 go to byte 2.
    WriteLE16(e, kIdAt - kWaveFormatSize, kMpegLayer3IdMpeg);
    WriteLE32(e, kFlagsAt - kWaveFormatSize, kMpegLayer3PaddingOff);
    WriteLE16(e, kBlockSizeAt - kWaveFormatSize, static_cast<uint16_t>(Mp3FrameBytes(kbps, rate)));
    WriteLE16(e, kFramesPerBlockAt - kWaveFormatSize, 1);
    WriteLE16(e, kCodecDelayAt - kWaveFormatSize, kMpegLayer3CodecDelay);
    return MakeWaveFormatRecord(w, extra);
}

std::optional<Mp3Format> ReadMp3DecodingRecord(std::span<const uint8_t> record) {
    const auto w = ReadShape(record);
    if (!w) {
        return std::nullopt;
    }
    return Mp3Format{w->nSamplesPerSec, w->nChannels, 0};
}

std::optional<Mp3Format> ReadMp3EncodingRecord(std::span<const uint8_t> record) {
    const auto w = ReadShape(record);
    // ReadShape also lets an extensible record through, so the plain tag is tested again. The
    // cbSize test must come before the wID read: together with ReadShape's length check it ensures
    // that those bytes exist.
    if (!w || w->wFormatTag != WAVE_FORMAT_MPEGLAYER3 || w->cbSize < kMp3RecordExtra ||
        ReadLE16(record, kIdAt) != kMpegLayer3IdMpeg) {
        return std::nullopt;
    }
    const uint64_t bits = uint64_t{w->nAvgBytesPerSec} * 8;
    const auto kbps = static_cast<uint32_t>(std::min<uint64_t>(bits / 1000, UINT32_MAX));
    // 16000 bytes per second are 128000 bits, so 128 kbit/s; 16001 give 128008, which is no whole
    // kbit/s and is refused rather than rounded.
    if (bits % 1000 != 0 || !IsMp3StandardBitRate(w->nSamplesPerSec, kbps)) {
        return std::nullopt;
    }
    return Mp3Format{w->nSamplesPerSec, w->nChannels, kbps};
}

} // namespace sonabrix

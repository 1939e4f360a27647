#include "encoders/WavHeader.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr std::size_t kSizesChunk = 12; // JUNK, turned into ds64 when the sizes need it
constexpr uint32_t kSizesContent = 28;  // three 64-bit sizes and an empty table's length
constexpr std::size_t kFmtChunk = kSizesChunk + 8 + kSizesContent;

void PutId(std::span<uint8_t> out, std::size_t at, const char (&id)[5]) {
    WriteLE32(out, at, FourCC(id));
}

void PutLE64(std::span<uint8_t> out, std::size_t at, uint64_t v) {
    WriteLE32(out, at, static_cast<uint32_t>(v));
    WriteLE32(out, at + 4, static_cast<uint32_t>(v >> 32));
}

// The frames of the data when one block is one frame; else 0, which the ds64 chunk allows.
uint64_t SampleCount(std::span<const uint8_t> record, uint64_t dataBytes) {
    const uint16_t blockAlign = ReadWaveFormat(record).nBlockAlign;
    switch (EffectiveFormatTag(record)) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        return blockAlign == 0 ? 0 : dataBytes / blockAlign;
    default:
        return 0;
    }
}

// The layout with `riff` and `data` as the 32-bit sizes and the JUNK chunk's zeros.
std::vector<uint8_t> Layout(std::span<const uint8_t> record, uint32_t riff, uint32_t data) {
    const std::size_t size = WavHeaderSize(record.size());
    std::vector<uint8_t> out(size);
    PutId(out, 0, "RIFF");
    WriteLE32(out, 4, riff);
    PutId(out, 8, "WAVE");
    PutId(out, kSizesChunk, "JUNK");
    WriteLE32(out, kSizesChunk + 4, kSizesContent);
    PutId(out, kFmtChunk, "fmt ");
    WriteLE32(out, kFmtChunk + 4, SaturateCast<uint32_t>(record.size()));
    std::ranges::copy(record, out.begin() + kFmtChunk + 8);
    PutId(out, size - 8, "data");
    WriteLE32(out, size - 4, data);
    return out;
}

} // namespace

std::size_t WavHeaderSize(std::size_t recordLength) {
    return kFmtChunk + 8 + recordLength + recordLength % 2 + 8;
}

std::vector<uint8_t> StreamWavHeader(std::span<const uint8_t> record) {
    return Layout(record, kUnknownWavSize, kUnknownWavSize);
}

std::vector<uint8_t> WavHeader(std::span<const uint8_t> record, uint64_t dataBytes, bool padded) {
    const uint64_t riffSize =
        uint64_t{WavHeaderSize(record.size())} - 8 + dataBytes + (padded ? dataBytes % 2 : 0);
    // kUnknownWavSize itself would read as a size still to come.
    if (riffSize < kUnknownWavSize) {
        return Layout(record, static_cast<uint32_t>(riffSize), static_cast<uint32_t>(dataBytes));
    }
    std::vector<uint8_t> out = Layout(record, kUnknownWavSize, kUnknownWavSize);
    PutId(out, 0, "RF64");
    PutId(out, kSizesChunk, "ds64");
    PutLE64(out, kSizesChunk + 8, riffSize);
    PutLE64(out, kSizesChunk + 16, dataBytes);
    PutLE64(out, kSizesChunk + 24, SampleCount(record, dataBytes));
    return out;
}

} // namespace sonabrix

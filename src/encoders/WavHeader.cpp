/*
 * Builds the header bytes of a WAV file in memory. Layout lays out the chunks for given 32-bit
 * sizes; StreamWavHeader fills it with unknown sizes, and WavHeader with the real ones or, past 32
 * bits, patched into RF64. Both give the same length for the same layout, so the final header can
 * take the place of the streaming one.
 */
#include "encoders/WavHeader.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

// Serves both as the length of the RIFF header and as the offset of the chunk behind it.
constexpr std::size_t kSizesChunk = 12; // JUNK, turned into ds64 when the sizes need it
constexpr uint32_t kSizesContent = 28;  // three 64-bit sizes and an empty table's length
constexpr std::size_t kFactChunk = 12;

// The "fmt " chunk starts at 12, or at 12 + 8 + 28 = 48 behind the reserved chunk.
std::size_t FmtChunk(const WavLayout& layout) {
    return layout.sizesChunk ? kSizesChunk + 8 + kSizesContent : kSizesChunk;
}

// The array type takes four characters and their NUL, so an id of another length does not compile.
void PutId(std::span<uint8_t> out, std::size_t at, const char (&id)[5]) {
    WriteLE32(out, at, FourCC(id));
}

void PutLE64(std::span<uint8_t> out, std::size_t at, uint64_t v) {
    WriteLE32(out, at, static_cast<uint32_t>(v));
    WriteLE32(out, at + 4, static_cast<uint32_t>(v >> 32));
}

std::size_t PaddedRecord(const WavLayout& layout) {
    return layout.record.size() + layout.record.size() % 2;
}

// The layout with `riff` and `data` as the 32-bit sizes, `fact` as the frame count and, where
// it is reserved, the JUNK chunk's zeros.
std::vector<uint8_t> Layout(const WavLayout& layout, uint32_t riff, uint32_t data, uint32_t fact) {
    const std::size_t size = WavHeaderSize(layout);
    // Zero-filled, which supplies the JUNK content and the record's pad byte without writing them.
    std::vector<uint8_t> out(size);
    PutId(out, 0, "RIFF");
    WriteLE32(out, 4, riff);
    PutId(out, 8, "WAVE");
    if (layout.sizesChunk) {
        PutId(out, kSizesChunk, "JUNK");
        WriteLE32(out, kSizesChunk + 4, kSizesContent);
    }
    const std::size_t fmt = FmtChunk(layout);
    PutId(out, fmt, "fmt ");
    // The stored length leaves out the pad byte, while the next chunk's offset counts it.
    WriteLE32(out, fmt + 4, SaturateCast<uint32_t>(layout.record.size()));
    std::ranges::copy(layout.record, out.begin() + static_cast<std::ptrdiff_t>(fmt) + 8);
    std::size_t at = fmt + 8 + PaddedRecord(layout);
    if (layout.fact) {
        PutId(out, at, "fact");
        WriteLE32(out, at + 4, 4);
        WriteLE32(out, at + 8, fact);
        at += kFactChunk;
    }
    std::ranges::copy(layout.chunks, out.begin() + static_cast<std::ptrdiff_t>(at));
    PutId(out, size - 8, "data");
    WriteLE32(out, size - 4, data);
    return out;
}

} // namespace

// An 18-byte record with no optional chunks gives 12 + 8 + 18 + 8 = 46.
std::size_t WavHeaderSize(const WavLayout& layout) {
    return FmtChunk(layout) + 8 + PaddedRecord(layout) + (layout.fact ? kFactChunk : 0) +
           layout.chunks.size() + 8;
}

std::vector<uint8_t> StreamWavHeader(const WavLayout& layout) {
    return Layout(layout, kUnknownWavSize, kUnknownWavSize, kUnknownWavSize);
}

std::vector<uint8_t> WavHeader(const WavLayout& layout, uint64_t dataBytes, bool padded,
                               uint64_t frames) {
    // The RIFF size leaves out its own id and size field, hence the 8. A 46-byte header with 1001
    // data bytes and their pad gives 38 + 1001 + 1 = 1040.
    const uint64_t riffSize =
        uint64_t{WavHeaderSize(layout)} - 8 + dataBytes + (padded ? dataBytes % 2 : 0);
    // kUnknownWavSize itself would read as a size still to come.
    if (riffSize < kUnknownWavSize && frames < kUnknownWavSize) {
        // The data size needs no test of its own, being smaller than the RIFF size that includes
        // it.
        return Layout(layout, static_cast<uint32_t>(riffSize), static_cast<uint32_t>(dataBytes),
                      static_cast<uint32_t>(frames));
    }
    if (!layout.sizesChunk) {
        return {};
    }
    std::vector<uint8_t> out = Layout(layout, kUnknownWavSize, kUnknownWavSize, kUnknownWavSize);
    PutId(out, 0, "RF64");
    PutId(out, kSizesChunk, "ds64");
    // These land at offsets 20, 28 and 36. The table length at 44 keeps its zero from Layout.
    PutLE64(out, kSizesChunk + 8, riffSize);
    PutLE64(out, kSizesChunk + 16, dataBytes);
    PutLE64(out, kSizesChunk + 24, frames);
    return out;
}

} // namespace sonabrix

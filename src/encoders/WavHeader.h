// The bytes in front of a WAV file's data: the RIFF/WAVE chunk header, where the file may pass
// the 32-bit sizes a chunk reserved for the 64-bit ones, the "fmt " chunk with the whole format
// record, for formats other than PCM a "fact" chunk with the sample frames, the metadata chunks,
// and the "data" chunk header. Every chunk is padded to even size so that readers walking the
// chunks land on "data".
//
// Byte offsets (J: 36 with the reserved chunk, else 0; R: the record's length, padded to even;
// F: 12 with a fact chunk, else 0; M: the metadata chunks' bytes):
//   0 "RIFF" or "RF64"   4 RIFF size (32 bits)   8 "WAVE"
//  12 "JUNK" or "ds64"  16 28, then 28 bytes: zeros in JUNK; in ds64 the RIFF size (64 bits) at
//     20, the data size (64 bits) at 28, the sample count (64 bits) at 36 and a table of 0
//     entries (32 bits) at 44 (only with the reserved chunk)
//  12+J "fmt "  16+J record length  20+J the record (and its pad byte)
//  20+J+R "fact"  24+J+R 4  28+J+R the sample frames (32 bits)
//  20+J+R+F the metadata chunks
//  20+J+R+F+M "data"  24+J+R+F+M data size (32 bits); the data starts at 28+J+R+F+M.
// Without the reserved chunk this is the plain layout simple readers take as fixed: an 18-byte
// record puts the data at 46. A file whose sizes fit 32 bits stays RIFF, with the JUNK chunk
// every reader skips; a larger one becomes RF64, its 32-bit RIFF and data sizes 0xFFFFFFFF and
// the real ones in ds64, and so is a fact count past 32 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

// The RIFF and data sizes of a file whose length is not known yet (a stream, a file being
// written): readers take the data to run to the end of the file. In RF64 the same value says
// the size is in the ds64 chunk; as a fact count, that the count is not known.
inline constexpr uint32_t kUnknownWavSize = 0xFFFFFFFF;

struct WavLayout {
    std::span<const uint8_t> record; // the format record
    bool fact = false;               // a fact chunk after the format chunk
    // Whole chunks, each of even size, between those and the data chunk.
    std::span<const uint8_t> chunks;
    bool sizesChunk = false; // the JUNK chunk that ds64 takes the place of, for RF64
};

// Bytes of the header: 28 plus the reserved chunk, the record and its pad byte, the fact chunk
// and the chunks.
std::size_t WavHeaderSize(const WavLayout& layout);

// The header of a file still being written: RIFF, both sizes and the fact count
// kUnknownWavSize.
std::vector<uint8_t> StreamWavHeader(const WavLayout& layout);

// The header for dataBytes bytes of data holding `frames` sample frames, RIFF or RF64 as its
// sizes need; empty when they need RF64 and the layout has no chunk reserved for it. The RIFF
// size counts the data's pad byte when dataBytes is odd and `padded` says the caller wrote it
// after the data; the data size never does.
std::vector<uint8_t> WavHeader(const WavLayout& layout, uint64_t dataBytes, bool padded,
                               uint64_t frames);

} // namespace sonabrix

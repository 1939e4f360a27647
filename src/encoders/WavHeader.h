// The bytes in front of a WAV file's data: the RIFF/WAVE chunk header, a chunk reserved for the
// 64-bit sizes, the "fmt " chunk with the whole format record and the "data" chunk header. An
// odd record gets its pad byte so that readers walking the chunks land on "data".
//
// Byte offsets (R: the record's length, padded to even):
//   0 "RIFF" or "RF64"   4 RIFF size (32 bits)   8 "WAVE"
//  12 "JUNK" or "ds64"  16 28, then 28 bytes: zeros in JUNK; in ds64 the RIFF size (64 bits) at
//     20, the data size (64 bits) at 28, the sample count (64 bits) at 36 and a table of 0
//     entries (32 bits) at 44
//  48 "fmt "  52 record length  56 the record (and its pad byte)
//  56+R "data"  60+R data size (32 bits); the data starts at 64+R.
// A file whose sizes fit 32 bits stays RIFF, with the JUNK chunk every reader skips; a larger
// one becomes RF64, its 32-bit RIFF and data sizes 0xFFFFFFFF and the real ones in ds64.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

// The RIFF and data sizes of a file whose length is not known yet (a stream, a file being
// written): readers take the data to run to the end of the file. In RF64 the same value says
// the size is in the ds64 chunk.
inline constexpr uint32_t kUnknownWavSize = 0xFFFFFFFF;

// Bytes of the header for a format record of recordLength bytes: 64 plus the record, plus its
// pad byte when the record is odd.
std::size_t WavHeaderSize(std::size_t recordLength);

// The header of a file still being written: RIFF, both sizes kUnknownWavSize, the JUNK chunk
// reserved.
std::vector<uint8_t> StreamWavHeader(std::span<const uint8_t> record);

// The header for `record` and dataBytes bytes of data, RIFF or RF64 as its sizes need. The RIFF
// size counts the data's pad byte when dataBytes is odd and `padded` says the caller wrote it
// after the data; the data size never does. The sample count is the data's frames for formats
// whose block is one frame (PCM, IEEE float, A-law, u-law, also as EXTENSIBLE sub-formats) and 0
// for the others, whose frame count the data alone does not tell.
std::vector<uint8_t> WavHeader(std::span<const uint8_t> record, uint64_t dataBytes, bool padded);

} // namespace sonabrix

// The bytes in front of a WAV file's data: the RIFF/WAVE chunk header, the "fmt " chunk with the
// whole format record and the "data" chunk header. An odd record gets its pad byte so that
// readers walking the chunks land on "data".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

// The RIFF and data sizes of a file whose length is not known yet (a stream, a file being
// written): readers take the data to run to the end of the file.
inline constexpr uint32_t kUnknownWavSize = 0xFFFFFFFF;

// Bytes of the header for a format record of recordLength bytes: 28 plus the record, plus its
// pad byte when the record is odd.
std::size_t WavHeaderSize(std::size_t recordLength);

// The header for `record` and dataBytes bytes of data. The RIFF size counts the data's pad
// byte when dataBytes is odd and `padded` says the caller wrote it after the data; the data size
// never does.
std::vector<uint8_t> WavHeader(std::span<const uint8_t> record, uint32_t dataBytes, bool padded);

} // namespace sonabrix

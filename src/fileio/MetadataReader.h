// Reads the metadata chunks of a WAVE file whose header has been walked: every top-level chunk
// of a kind the writer carries, before or after the data, and the names of the others.
#pragma once

#include "fileio/FileRef.h"
#include "fileio/WavHeaderReader.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

// A chunk of a carried kind larger than this is skipped, with a warning: the metadata of a
// run is held in memory and written in one header.
inline constexpr uint64_t kMaxMetadataChunk = uint64_t{16} << 20;
// Nor is more than this kept of one file's metadata.
inline constexpr uint64_t kMaxMetadataBytes = uint64_t{64} << 20;

// What the chunks of `header` hold beside the audio. A chunk that runs past the end of the
// file, is too large or is malformed is skipped with a line in `warnings`; nothing of it is
// kept. Moves the file's position.
//   file: the file the header was read from, open for reading.
WavMetadata ReadWavMetadata(FileRef& file, const WavHeader& header);
// The same from the bytes of a file's head held in memory, that `header` was walked over.
WavMetadata ReadWavMetadata(std::span<const uint8_t> head, const WavHeader& header);

} // namespace sonabrix

// One walk over the header of a WAVE file through a file the caller opened: every chunk of its
// first top-level chunk of form WAVE (RIFF, big-endian RIFX, or RF64/BW64 with 64-bit sizes in
// a ds64 chunk), where the format and the data lie, and the format record. Headers are read one
// at a time and nothing is read outside the file or outside a buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fileio/FileRef.h"

namespace sonabrix {

struct WavChunk {
    uint32_t id = 0;    // the four-character id, as FourCC spells it
    int64_t offset = 0; // file offset of the chunk's first data byte
    // As declared in the chunk's header, in the form's byte order; where the header says
    // 0xFFFFFFFF, the ds64 chunk's size for it or, for a data chunk without one, the bytes from
    // its start to the end of the file. It may run past the end of the file.
    uint64_t size = 0;
    bool operator==(const WavChunk&) const = default;
};

enum class WavForm : uint8_t {
    Riff, // little-endian, 32-bit sizes
    Rifx, // the same with every size and format field big-endian
    Rf64, // little-endian; sizes past 32 bits in the leading ds64 chunk (RF64 and BW64 ids)
};

struct WavHeader {
    // The chunks directly inside the RIFF WAVE chunk (nested chunks are not entered), in file
    // order, each skipped by its size and pad byte; the walk ends after a chunk that runs past
    // the end of the file, where no further header fits in it, or, once the format and the
    // data are found, at a header whose id is not four printable characters (the zero padding
    // some writers leave after the last chunk). At most kMaxListedChunks.
    std::vector<WavChunk> chunks;
    bool listComplete = true;       // false when the file holds more chunks than are listed
    std::optional<WavChunk> format; // the first "fmt " chunk
    std::optional<WavChunk> data;   // the first "data" chunk
    WavForm form = WavForm::Riff;   // of the WAVE form found; Riff when there is none
    // The format record: the format chunk's bytes (for RIFX with every field known to it turned
    // little-endian, see RifxRecord.h), at least 18 (a 16- or 17-byte chunk leaves
    // cbSize zero) and at most 18 + 65535; bytes the file does not hold are zero. Empty when
    // there is no format chunk or it is shorter than 16 bytes.
    std::vector<uint8_t> record;
    // The sample frames the first "fact" chunk of 4 bytes or more gives, in the form's byte
    // order.
    std::optional<uint32_t> factFrames;
    int64_t fileLength = 0; // of the whole file
    // The bytes from where the walk ended to the end of the file, when that is not past the
    // last chunk's end: what holds no chunk.
    int64_t bytesAfterChunks = 0;
};

// A file may hold any number of chunks; only this many are kept in the list.
inline constexpr std::size_t kMaxListedChunks = 4096;

// Walks the header of `file` once, moving its position. The form's declared size is not
// trusted, as streaming writers leave it wrong: its chunks run to the end of the file. A closed
// file and a file with no WAVE form give an empty header. Positions are 64-bit: files of any
// length are walked.
//   file: open for reading; only read and seek are called on it.
WavHeader ReadWavHeader(FileRef& file);
// The same walk over the bytes of a file's head held in memory (a stream's, up to its data),
// as if the file were no longer: the data chunk runs past their end.
WavHeader ReadWavHeader(std::span<const uint8_t> head);

// Whether the file holds a top-level chunk of form WAVE that ReadWavHeader walks: what makes a
// file a WAV file, whatever its name. Moves the file's position.
//   file: open for reading; only read and seek are called on it.
bool HoldsWaveForm(FileRef& file);

} // namespace sonabrix

// The head of a WAV file read forward from a stream: the form's first bytes and every chunk up
// to the data chunk's header, held in memory for the header walk and the metadata reader, and
// what the form's sizes say of the data that follows. Nothing is read past the data chunk's
// header, so the stream then stands at the first data byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <sonabrix/SourceStream.h>

namespace sonabrix {

// The most of a stream's head that is held; a longer one is read from a file instead.
inline constexpr std::size_t kMaxStreamHead = std::size_t{16} << 20;

struct StreamHead {
    enum class Outcome : uint8_t {
        Read,      // the head is here, up to the data chunk's header
        NotWave,   // the stream does not begin with a WAVE form
        NeedsFile, // only a file serves: see ReadStreamHead
        Failed,    // reading the stream failed
    };
    Outcome outcome = Outcome::Failed;
    // From the form's first byte through the data chunk's 8-byte header: what was read.
    std::vector<uint8_t> bytes;
    // The data's size as the header says it; nothing for a stream's size (0, or 0xFFFFFFFF
    // where no ds64 chunk gives it), which is read to the stream's end.
    std::optional<uint64_t> dataSize;
    // Where the form ends, as its size says; nothing for a stream's size.
    std::optional<uint64_t> formEnd;
};

// Reads the head. NeedsFile where the data cannot be read forward as a file by its name would
// be read: no format chunk before the data, a head longer than kMaxStreamHead or cut before
// the data, a chunk before the data of unknown size, or chunks after the data (the form's size
// says there is room for one past the data and its pad byte). `bytes` then holds what was read.
StreamHead ReadStreamHead(SourceStream& stream);

// Reads `destination` full unless the stream ends first: the bytes read, or -1 when a read
// failed.
int64_t ReadFully(SourceStream& stream, std::span<uint8_t> destination);

} // namespace sonabrix

// The bytes of a file handed in by a host instead of a name on disk.
//
//     std::vector<uint8_t> wav = Download();
//     sonabrix::SampleReader reader(sonabrix::MemoryBytes(wav));
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <sonabrix/Export.h>

namespace sonabrix {

// The bytes of a file from somewhere other than a file on disk: memory, a host's stream. A
// reader moves about in them as in a file, so both calls are needed.
class SONABRIX_API ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads into `into` from the current position, which moves past what was read: the bytes
    // read, which may be fewer than asked (a reader asks again for the rest), 0 at the end; -1
    // on failure.
    virtual int64_t Read(std::span<uint8_t> into) = 0;
    // Moves to `offset` bytes from the start (whence 0), the current position (1) or the end (2):
    // the new position from the start; -1 when the source cannot move there.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
};

// A ByteSource over `bytes`, which the caller keeps alive and unchanged while it is read.
SONABRIX_API std::unique_ptr<ByteSource> MemoryBytes(std::span<const uint8_t> bytes);

} // namespace sonabrix

// The bytes of a file handed in by a host instead of a name on disk: a SourceStream that can also
// be moved about in, as a reader moves about in a file.
//
//     std::vector<uint8_t> wav = Download();
//     sonabrix::SampleReader reader(sonabrix::MemoryBytes(wav));
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <sonabrix/Export.h>
#include <sonabrix/SourceStream.h>

namespace sonabrix {

// Read (SourceStream's) reads from the current position, which moves past what was read; where
// it gives fewer bytes than asked, a reader asks again for the rest, until 0 (the end).
class SONABRIX_API ByteSource : public SourceStream {
public:
    // Moves to `offset` bytes from the start (whence 0), the current position (1) or the end (2):
    // the new position from the start; -1 when the source cannot move there.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
};

// A ByteSource over `bytes`, which the caller keeps alive and unchanged while it is read.
SONABRIX_API std::unique_ptr<ByteSource> MemoryBytes(std::span<const uint8_t> bytes);

} // namespace sonabrix

// A file read through a buffer of its next bytes, for a reader that asks for a few bytes at a
// time: libmpg123 reads a frame's header, then its body, a few hundred bytes each, which would
// be two system calls a frame. Seeks inside what the buffer holds move within it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fileio/FileRef.h"

namespace sonabrix {

class ReadAhead {
public:
    //   file: read from its current position on; it must outlive this object, and nothing else
    //   moves it while this reads it, or Forget is called after.
    explicit ReadAhead(FileRef& file);

    // Bytes copied into `into`, fewer at the end of the file; -1 when the file failed.
    int64_t Read(std::span<uint8_t> into);
    // As FileSeek, from the position of what was read last: the new position, or -1.
    int64_t Seek(int64_t distance, uint32_t method);
    // Drops what the buffer holds: the file is read again from its own position.
    void Forget();

private:
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    FileRef& file_;
    std::vector<uint8_t> buffer_;
    int64_t start_ = -1; // where the buffer's first byte lies in the file; -1 when unknown
    std::size_t at_ = 0; // the next byte to hand out
    std::size_t held_ = 0;
};

} // namespace sonabrix

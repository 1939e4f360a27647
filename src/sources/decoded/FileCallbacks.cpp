/*
 * Fits the file layer's read and seek to stdio-style results, where -1 means failure.
 */
#include "sources/decoded/FileCallbacks.h"

#include <cstdio>
#include <limits>

namespace sonabrix {

int64_t ReadForDecoder(FileRef& file, std::span<uint8_t> into) {
    // Clamped so that the count fits an int32_t.
    return FileRead(
        file, into.first(std::min<std::size_t>(into.size(), std::numeric_limits<int32_t>::max())));
}

int SeekForDecoder(FileRef& file, int64_t offset, int whence) {
    uint32_t method = platform::FILE_BEGIN;
    if (whence == SEEK_CUR) {
        method = platform::FILE_CURRENT;
    } else if (whence == SEEK_END) {
        method = platform::FILE_END;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // FileSeek's result is a position; the caller only gets success or failure.
    return FileSeek(file, offset, method) < 0 ? -1 : 0;
}

} // namespace sonabrix

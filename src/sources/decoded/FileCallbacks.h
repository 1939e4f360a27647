// The read, seek and tell that the C decoding libraries (libvorbisfile, libopusfile) call back,
// over a file of the file layer, in the stdio shape they expect.
#pragma once

#include <cstdint>
#include <span>

#include "fileio/FileRef.h"

namespace sonabrix {

// Bytes read into `into` (fewer at the end of the file); -1 when the read failed.
int64_t ReadForDecoder(FileRef& file, std::span<uint8_t> into);
// 0 when moved as fseek would move (whence SEEK_SET, SEEK_CUR or SEEK_END); -1 otherwise.
int SeekForDecoder(FileRef& file, int64_t offset, int whence);

} // namespace sonabrix

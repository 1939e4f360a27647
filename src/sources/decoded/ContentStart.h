// Where a file's own content starts: after the ID3v2 tags that some writers put before any
// stream (the flac tool reads FLAC files so tagged).
#pragma once

#include <cstdint>
#include <optional>

#include "fileio/FileRef.h"

namespace sonabrix {

// The offset of the first byte after the leading ID3v2 tags, 0 without one; nothing when the
// file cannot be read. Moves the file's position.
std::optional<int64_t> ContentStart(FileRef& file);

} // namespace sonabrix

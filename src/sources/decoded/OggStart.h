// The start of an Ogg file's first packet: what tells an Ogg Vorbis file from an Ogg Opus one.
#pragma once

#include <span>
#include <string_view>

#include "fileio/FileRef.h"

namespace sonabrix {

// Whether the file starts with the first page of a logical stream ("OggS", version 0, the
// beginning-of-stream flag) whose first packet begins with `head`. Moves the file's position.
bool FirstOggPacketStarts(FileRef& file, std::string_view head);

} // namespace sonabrix

// Where an MP3 file's audio starts, read from its first bytes: an ID3v2 tag, if any, then a
// Layer III frame whose next frames continue the same stream. That is what tells an MP3 file
// by its content: random bytes seldom hold one frame header and almost never four in a row at
// the distances their lengths give, and a RIFF file starts with neither.
#pragma once

#include <cstdint>
#include <optional>

#include "fileio/FileRef.h"
#include "sources/mp3/MpegFrameHeader.h"

namespace sonabrix {

struct Mp3Start {
    int64_t tagBytes = 0;   // of the ID3v2 tag at the start, header and footer included
    int64_t firstFrame = 0; // where the first frame starts
    MpegFrameHeader header; // the first frame's
};

// The start of the MP3 audio `file` holds; nothing when it holds none. The file's position
// moves.
std::optional<Mp3Start> FindMp3Start(FileRef& file);

} // namespace sonabrix

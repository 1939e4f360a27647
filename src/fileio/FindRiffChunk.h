// Locates a top-level chunk of the first RIFF WAVE chunk of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonabrix {

struct ChunkLocation {
    int32_t offset = 0; // file offset of the chunk's first data byte; 0 when not found
    uint32_t size = 0;  // the size declared in the chunk's header
    bool operator==(const ChunkLocation&) const = default;
};

// The first chunk of this four-character id (compared exactly, "fmt " with its space) directly
// inside the first RIFF chunk of form type "WAVE"; (0, 0) when the file cannot be opened, holds
// no RIFF WAVE chunk, or holds no such chunk at a position below 2 GiB. The file is opened and
// closed on every call.
ChunkLocation FindRiffChunk(const std::string& fileName, std::string_view chunkId);

} // namespace sonabrix

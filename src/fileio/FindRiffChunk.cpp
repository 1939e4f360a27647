/*
 * Goes from the WAVE form to one of its chunks through a RiffFile that lives only for the call; a
 * step that fails returns the zero location.
 */
#include "fileio/FindRiffChunk.h"

#include <limits>

#include "platform/Bytes.h"
#include "platform/riff/RiffFile.h"

namespace sonabrix {

ChunkLocation FindRiffChunk(const std::string& fileName, std::string_view chunkId) {
    if (chunkId.size() != 4) {
        return {};
    }
    platform::RiffFile file(fileName);
    if (!file.IsOpen()) {
        return {};
    }
    const auto riff = file.FindRiff(FourCC("WAVE"));
    if (!riff) {
        return {};
    }
    // A string_view need not end in a NUL, so the id is copied into an array that does.
    const char id[5] = {chunkId[0], chunkId[1], chunkId[2], chunkId[3], '\0'};
    const auto chunk = file.FindChunk(*riff, FourCC(id));
    if (!chunk || chunk->dataOffset > std::numeric_limits<int32_t>::max()) {
        return {};
    }
    return {static_cast<int32_t>(chunk->dataOffset), chunk->size};
}

} // namespace sonabrix

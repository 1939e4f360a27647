// Chunk descent in a RIFF file: finds a RIFF chunk by form type and, inside it, a top-level
// chunk by id. Headers are read one at a time; nothing is read outside the file, and a chunk
// that must be skipped but runs past the end of the file ends the search.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/file/FileSystem.h"

namespace sonabrix::platform {

struct RiffChunk {
    int64_t dataOffset = 0; // first byte after the 8-byte header (after the form type for RIFF)
    uint32_t size = 0;      // as declared in the header
};

class RiffFile {
public:
    explicit RiffFile(const std::string& name); // opened read-only
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    bool IsOpen() const { return handle_ != kInvalidFileHandle; }

    // The first top-level "RIFF" chunk whose form type is formType.
    std::optional<RiffChunk> FindRiff(uint32_t formType);

    // The first chunk with this id directly inside riff (nested chunks are not entered). The
    // RIFF chunk's declared size is not trusted, as streaming writers leave it wrong: its
    // chunks run to the end of the file.
    std::optional<RiffChunk> FindChunk(const RiffChunk& riff, uint32_t id);

private:
    struct Header {
        uint32_t id;
        uint32_t size;
    };
    using Match = std::function<std::optional<RiffChunk>(int64_t at, const Header&)>;
    // Visits the chunk headers from `at` on, each skipped by its size and pad byte, until
    // match returns a chunk or no further header lies inside the file.
    std::optional<RiffChunk> Walk(int64_t at, const Match& match);
    bool ReadAt(int64_t at, std::span<uint8_t> out);

    FileSystem& fs_;
    FileHandle handle_;
    int64_t length_ = 0;
};

} // namespace sonabrix::platform

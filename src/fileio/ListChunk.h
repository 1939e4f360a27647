// The chunks inside a LIST chunk: after its four-character type, a row of chunks as at the top
// level, each with its pad byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fileio/ChunkBytes.h"

namespace sonabrix {

inline constexpr std::size_t kListTypeSize = 4;

struct Subchunk {
    uint32_t id = 0;
    std::span<const uint8_t> body;
};

// The list's type: its first four bytes; 0 for a body shorter than that.
uint32_t ListType(const ChunkFields& list);

// The chunks of a LIST body, in order; nothing, with `why` set, when one claims to run past the
// body's end. Writers that leave out the pad byte after an odd chunk are read too: the pad is
// taken only where the byte after the chunk cannot start a chunk id. Fewer than 8 bytes left at
// the end are ignored.
std::optional<std::vector<Subchunk>> ListSubchunks(const ChunkFields& list, std::string& why);

// A LIST body of this type holding the chunks already built in `chunks`.
std::vector<uint8_t> ListBody(uint32_t type, std::span<const uint8_t> chunks);

} // namespace sonabrix

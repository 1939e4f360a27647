// The broadcast extension chunk, "bext" (EBU Tech 3285, versions 0 to 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/ChunkBytes.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

// The chunk's fields (a RIFX file's numbers turned little-endian) and its coding history up to
// the first NUL; nothing, with `why` set, for a body shorter than the fixed 602 bytes.
std::optional<Bext> ParseBext(const ChunkFields& body, std::string& why);

// The chunk's body: the fixed part, then the coding history.
std::vector<uint8_t> BextBody(const Bext& bext);

} // namespace sonabrix

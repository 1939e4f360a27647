// The LIST INFO chunk: fields of four-character ids, each a text stored as bytes and (mostly)
// ended by a NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/ChunkBytes.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

// The fields of a LIST body of type INFO, each value up to its first NUL; nothing, with `why`
// set, when the list is malformed.
std::optional<std::vector<InfoEntry>> ParseInfoList(const ChunkFields& list, std::string& why);

// A LIST body of type INFO holding the fields, each value followed by a NUL.
std::vector<uint8_t> InfoListBody(const std::vector<InfoEntry>& fields);

// The readable name of a field id ("INAM": "Title"); empty for an id of no known meaning.
std::string InfoFieldName(uint32_t id);

// Whether a text can be a field id: four printable ASCII characters.
bool IsInfoId(const std::string& text);

} // namespace sonabrix

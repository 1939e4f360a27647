// A WAV file's format record, and the catalogue's name for its format tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "catalogue/Catalogue.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {

// Fills record with the first 18 bytes of the file's "fmt " chunk (a 16-byte chunk leaves
// cbSize zero); 0 on success, 1 when the file is missing, has no "data" or "fmt " chunk, has a
// fmt chunk shorter than 16 bytes, or cannot be opened. The control takes the record from its
// opened source instead; this reading of a file on its own stays for callers without one.
int32_t ReadSourceFormat(const std::string& fileName, std::span<uint8_t, kWaveFormatSize> record);

// A format tag as the catalogue names it.
struct SourceTag {
    std::string name; // without the NULs of its name area
    int32_t number = 0;
    std::string alias{}; // the tag's short name, where it has one
};

// The first tag, in catalogue order, one of whose stored formats has the format tag `wanted`;
// nothing when no stored format has it.
std::optional<SourceTag> FindSourceTag(const Catalogue& catalogue, uint16_t wanted);

} // namespace sonabrix

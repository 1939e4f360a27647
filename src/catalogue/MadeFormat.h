// A format that no driver lists, made from its fields by the driver of the tag named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"

namespace sonabrix {

// The record the driver of the tag whose whole name is `tagName` makes for interleaved samples
// of these fields (any rate and channel count a PCM or float driver takes), or nothing where
// it makes none. The last such tag of the walk counts, as a name search counts the last.
std::optional<std::vector<uint8_t>> MadeFormat(const Catalogue& catalogue,
                                               const std::string& tagName, uint32_t rate,
                                               uint32_t channels, uint32_t bits);

} // namespace sonabrix

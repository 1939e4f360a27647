// The catalogue's formats as hosts see them: every format it lists, and the names of any
// record, listed or not.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <sonabrix/FormatChooser.h>

#include "catalogue/Catalogue.h"

namespace sonabrix {

// Every listed format in enumeration order, names cut at their first NUL.
std::vector<FormatChoice> ListedFormats(const Catalogue& catalogue);

// The record with its tag's name and its format's name: that of the one listed format of its
// tag most like it (the same bytes; the same fixed fields, as with a speaker mask of its own;
// the same rate, channels, bits and byte rate; the same rate, channels and bits), else the name
// the tag's driver makes the record under. A name not found is empty.
FormatChoice NameRecord(const Catalogue& catalogue, std::span<const uint8_t> record);

} // namespace sonabrix

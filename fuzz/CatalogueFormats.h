// Every format the catalogue lists after Init, with its tag's name, its own and its record,
// read once per process: the formats the writer and encoder targets pick from.
#pragma once

#include <vector>

#include <sonabrix/FormatChooser.h>

namespace sonabrix::fuzz {

const std::vector<FormatChoice>& CatalogueFormats();

} // namespace sonabrix::fuzz

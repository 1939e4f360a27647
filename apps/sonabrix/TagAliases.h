// The short names of the installed tags, for typing: `--tag ima` for "IMA ADPCM".
#pragma once

#include <string>
#include <string_view>

namespace sonabrix::cli {

// The alias of a tag's whole name; empty for a tag without one.
std::string AliasOf(std::string_view tagName);

} // namespace sonabrix::cli

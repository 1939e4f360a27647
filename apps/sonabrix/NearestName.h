// The name a mistyped word was meant to be: "convrt" for "convert".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonabrix::cli {

// The name closest to `word` by the edits that turn one into the other, when it is close enough
// (two edits, or one of them is the other's beginning); nothing otherwise.
std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& names);

} // namespace sonabrix::cli

// Cuts a fixed-size name text at its first NUL.
#pragma once

#include <string>
#include <string_view>

namespace sonabrix {

// The text before the first NUL character, or the whole text when it has none.
std::string TrimAtNul(std::string_view text);

} // namespace sonabrix

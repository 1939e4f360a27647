// Texts from outside the program (file names, arguments) made safe to print: a name need not be
// UTF-8, but a terminal line and a JSON string must be.
#pragma once

#include <string>
#include <string_view>

namespace sonabrix::cli {

// The text with every byte that is not part of a valid UTF-8 sequence, and every control
// character, written as \xNN; the rest as it is.
std::string Escaped(std::string_view text);

} // namespace sonabrix::cli

// Times on the command line, as sox and ffmpeg users write them: seconds with decimals
// ("90", "12.5") or minutes and seconds ("1:30", "1:05.250"), hours in front where wanted
// ("1:02:03.5").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sonabrix::cli {

// Longer than any time a user types: a longer text is refused before it is looked at.
inline constexpr std::size_t kMaxTimeText = 64;

// The seconds the text says; nothing for any other text, a negative one and one longer than
// kMaxTimeText included.
std::optional<double> ParseSeconds(std::string_view text);

// The text as a refusal quotes it: whole up to kMaxTimeText bytes, else its first ones and how
// long it was, so that a huge argument does not flood the terminal.
std::string QuotedTimeText(std::string_view text);

} // namespace sonabrix::cli

// What a name typed on the command line names among the installed tags or a tag's formats. A
// whole name (a tag's alias too) in any letter case names its one tag or format, even where
// other names contain it; any other text names every one it is part of, so that one match is
// taken and several are listed for the user to choose from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonabrix::cli {

// The tags `text` names: the one whose whole name or alias it is, else every tag whose name or
// alias contains it.
std::vector<std::string> TagsNamed(const std::vector<std::string>& tags, std::string_view text);

// The formats `text` names: the one whose whole name it is, else every format that has each
// comma-separated part of the text as one of its own parts ("Mono", "8 Bit, Mono" and
// "8.000 kHz" name parts; "8.000 kHz" is no part of "48.000 kHz, 16 Bit, Mono").
std::vector<std::string> FormatsNamed(const std::vector<std::string>& formats,
                                      std::string_view text);

} // namespace sonabrix::cli

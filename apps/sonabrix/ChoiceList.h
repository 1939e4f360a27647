// Names the user typed and the lists an error about one shows: what the name matched, or what
// there is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sonabrix/FormatChooser.h>
#include <sonabrix/TagNames.h>

namespace sonabrix::cli {

// "ima      IMA ADPCM": each tag with its alias in front.
std::vector<std::string> TagLines(const std::vector<TagName>& tags);

// "error 1: HEADLINE", the title (when there is one) and the items indented, one a line; a long
// list is cut, and the line after it says how many more there are.
void PrintChoices(const std::string& headline, const std::string& title,
                  const std::vector<std::string>& items);

// The tag of the formats that `text` names by the library's rule (TagsNamed: its whole name or
// alias, else the one tag it is part of); nothing once the error is printed, with the tags it is
// part of, or with every tag when it is part of none.
std::optional<std::string> NamedTag(const std::vector<FormatChoice>& formats,
                                    const std::string& text);

} // namespace sonabrix::cli

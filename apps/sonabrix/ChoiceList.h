// Names the user typed and the lists an error about one shows: what the name matched, or what
// there is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sonabrix/FormatChooser.h>

namespace sonabrix::cli {

// The names of the tags the formats are of, in order, each once.
std::vector<std::string> TagNamesOf(const std::vector<FormatChoice>& formats);

// "ima      IMA ADPCM": each tag with its alias in front.
std::vector<std::string> TagLines(const std::vector<std::string>& tags);

// "error 1: HEADLINE", the title (when there is one) and the items indented, one a line; a long
// list is cut, and the line after it says how many more there are.
void PrintChoices(const std::string& headline, const std::string& title,
                  const std::vector<std::string>& items);

// The tag of the formats that `text` names; nothing once the error is printed, with the tags it
// is part of, or with every tag when it is part of none.
std::optional<std::string> NamedTag(const std::vector<FormatChoice>& formats,
                                    const std::string& text);

} // namespace sonabrix::cli

// The hook through which the format-choice dialog reaches the user: the codec service builds
// the list of formats and the installed chooser picks one. The command-line host installs a
// terminal chooser; tests install scripted ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/Export.h>

namespace sonabrix {

// One entry of the dialog.
struct FormatChoice {
    std::string tagName;
    std::string formatName;
    std::vector<uint8_t> record;
    std::string tagAlias{}; // the tag's short name ("ima"; TagNames.h), where the listing has it
};

// Shows the choices under the title and returns the index of the one taken, or nothing when
// the user cancels.
using FormatChooser = std::function<std::optional<std::size_t>(const std::string& title,
                                                               std::span<const FormatChoice>)>;

// Installs the chooser for the whole process and returns the previous one; an empty function
// removes it, after which the dialog is always cancelled.
SONABRIX_API FormatChooser SetFormatChooser(FormatChooser chooser);

} // namespace sonabrix

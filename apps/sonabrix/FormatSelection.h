// Choosing the output format by names for a control, with the checks the control itself does
// not make: a tag or format that matches nothing installed is an error, never a silent reuse
// of an earlier choice.
#pragma once

#include <optional>
#include <string>

#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"

namespace sonabrix::cli {

struct ChosenFormat {
    std::string tag;
    std::string format;
};

// The format `formatName` of the tag `tagName` (substrings of their names); without a format,
// the one the tag suggests for PCM of `rate` and `channels`. Nothing after an error was printed.
std::optional<ChosenFormat> SelectByNames(cSonabrix& control, CommandSink& sink,
                                          const std::string& tagName,
                                          const std::optional<std::string>& formatName,
                                          int32_t rate, int32_t channels);

} // namespace sonabrix::cli

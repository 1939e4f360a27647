// Choosing the output format from what the command line names: a tag by its whole name or
// alias, a format by its whole name or by its fields, the source's shape where nothing is named.
// The control is handed the exact names of the record chosen, and the record it then holds is
// checked against it. A text that names several tags or formats, or none, is an error that
// lists them, or what there is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "FormatFields.h"

namespace sonabrix::cli {

// What the source is, as far as its output's default is concerned.
struct SourceShape {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint16_t tag = 0; // an extensible record's subformat's
    bool operator==(const SourceShape&) const = default;
};

struct FormatRequest {
    std::optional<std::string> tag;
    std::optional<std::string> format;
    WantedFields fields;
};

struct ChosenFormat {
    std::string tag;
    std::string format;
    std::string how; // what chose it, for --verbose
};

// The format the request names for the source, set on the control; nothing once the error is
// printed.
std::optional<ChosenFormat> ChooseFormat(cSonabrix& control, const FormatRequest& request,
                                         const SourceShape& source);

// The first format the tag suggests for 16-bit PCM of `rate` and `channels`, set on the control.
std::optional<ChosenFormat> SuggestedFormat(cSonabrix& control, const std::string& tag,
                                            uint32_t rate, uint32_t channels);

} // namespace sonabrix::cli

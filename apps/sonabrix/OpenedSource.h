// What opening a source tells before its run: its shape, for the choice of the output format,
// and its length, for the window.
#pragma once

#include <optional>
#include <string>

#include <sonabrix/cSonabrix.h>

#include "FormatSelection.h"

namespace sonabrix::cli {

struct OpenedSource {
    SourceShape shape;
    double seconds = 0;
};

// Opens the source on the control and closes it again; nothing when it cannot be opened (the
// control has raised its errors).
std::optional<OpenedSource> OpenSource(cSonabrix& control, const std::string& source);

// What the control's open source tells.
OpenedSource FactsOf(cSonabrix& control);

} // namespace sonabrix::cli

// The facts `sonabrix info --json` shows of a file, as one JSON object: what the program prints
// and what the Python package's info() returns, so that the two cannot differ.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include <sonabrix/cSonabrix.h>

namespace sonabrix::cli {

// The facts of the source the control has open, named `file`: its format, size, frames, the
// extensible record's fields where it has them, and "metadata".
nlohmann::ordered_json FileFacts(cSonabrix& control, const std::string& file);

} // namespace sonabrix::cli

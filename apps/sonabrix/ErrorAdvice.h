// The control's errors said for a person at a terminal: the error's own text, then the path it
// is about, the reason the system gives for it, and what to do.
#pragma once

#include <cstdint>
#include <string>

#include <sonabrix/ErrorKind.h>

namespace sonabrix::cli {

// The files of a run: the names the control was given, and as the user named them ("-" for
// standard input or output).
struct RunPaths {
    std::string source;
    std::string destination;
    std::string sourceShown;
    std::string destinationShown;
};

// The description with the path, the system's reason and advice added where the error's kind is
// about a file; other errors as they are.
std::string Explained(ErrorKind kind, const std::string& description, const RunPaths& paths);

} // namespace sonabrix::cli

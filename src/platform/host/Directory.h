// Directory lookup of one file name: does it name an ordinary file?
#pragma once

#include <string>

namespace sonabrix::platform {

// True for a regular file, following symbolic links. Directories, devices, FIFOs and sockets
// never match; names are taken literally (no wildcards) and a leading dot hides nothing.
bool IsOrdinaryFile(const std::string& name);

} // namespace sonabrix::platform

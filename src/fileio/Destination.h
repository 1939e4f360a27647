// The checks a destination name gets before a run reads its source or writes anything.
#pragma once

#include <string>

#include "fileio/OutputFault.h"

namespace sonabrix {

// IsSource when the destination is the source file under any name (a symbolic or hard link, a
// path through "." or ".."); LinkLoop when it is a loop of symbolic links; IsFolder, NoFolder
// or Denied when nothing could be written there;
// None otherwise, also for an empty name, which only the writer's open refuses.
OutputFault CheckDestination(const std::string& destination, const std::string& source);

// The folder a name is in: "." for a bare name.
std::string FolderOf(const std::string& name);

} // namespace sonabrix

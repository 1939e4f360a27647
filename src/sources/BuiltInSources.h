// The sources the library reads files with, in the order a file's content is offered to them:
// the first that claims a file reads it.
#pragma once

#include <memory>
#include <vector>

#include "sources/cSoundSTRM.h"

namespace sonabrix {

// A new, closed source of each kind.
std::vector<std::shared_ptr<cSoundSTRM>> BuiltInSources();

} // namespace sonabrix

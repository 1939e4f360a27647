// The file sources a control registers, in the order it asks them to claim a file: one list,
// shared by the control and by the claims a host asks before opening anything.
#pragma once

#include <memory>
#include <vector>

#include "sources/cSoundSTRM.h"

namespace sonabrix {

std::vector<std::shared_ptr<cSoundSTRM>> MakeRegisteredSources();

} // namespace sonabrix

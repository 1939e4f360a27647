// The drivers that come with the library, in their enumeration order.
#pragma once

#include <memory>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

std::vector<std::shared_ptr<const AcmDriver>> MakeBuiltInDrivers();

// Makes them the codec service's drivers for the process; every later call changes nothing.
void InstallBuiltInDrivers();

} // namespace sonabrix

// The drivers opened through acmDriverOpen, by handle.
#pragma once

#include <memory>

#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

// The driver behind an open handle; nullptr for an invalid one.
std::shared_ptr<const RegisteredDriver> FindOpenDriver(HACMDRIVER had);
HACMDRIVER AddOpenDriver(RegisteredDriver driver);
bool RemoveOpenDriver(HACMDRIVER had);

// The driver of an open handle, or every installed driver for handle 0; false for a handle that
// is not open.
bool DriversFor(HACMDRIVER had, std::vector<RegisteredDriver>& drivers);

} // namespace sonabrix

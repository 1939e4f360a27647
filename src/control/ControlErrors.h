// The control's errors: the library's one table (platform/ErrorTable.h), and the kind an output
// fault is reported as.
#pragma once

#include "fileio/OutputFault.h"
#include "platform/ErrorTable.h"

namespace sonabrix {

// The error an output fault is reported as; a fault without one of its own is a failed write.
ErrorKind ErrorOfFault(OutputFault fault);

} // namespace sonabrix

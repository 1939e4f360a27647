// Ending a conversion from a signal handler. A write to a pipe whose reader has stalled (or to
// a FIFO, a terminal, a socket) waits until the reader takes more, and is retried after a signal
// interrupts it, so a host's cancel could never land. After InterruptTransfers, each read or
// write of the library that a signal interrupts, or that would have to wait, fails instead (the
// run then ends as after a failed write, its file completed); a regular file never waits, so a
// cancelled run onto a file still completes the shorter file. Process-wide, as signals are.
#pragma once

#include <sonabrix/Export.h>

namespace sonabrix {

// Safe to call from a signal handler.
SONABRIX_API void InterruptTransfers();
// Whether InterruptTransfers was called since the last ResumeTransfers.
SONABRIX_API bool TransfersInterrupted();
// Reads and writes wait again as usual.
SONABRIX_API void ResumeTransfers();

} // namespace sonabrix

// The calling thread's message loop, on which Convert's timer ticks and through which a run
// yields once per block. A host without a loop of its own runs this one; a host with its own
// loop calls DoEvents from it.
#pragma once

#include <sonabrix/Export.h>

namespace sonabrix {

// Dispatches every task and timer tick waiting and due on this thread's loop, then returns.
SONABRIX_API void DoEvents();
// Dispatches on this thread's loop until QuitMessageLoop is called from inside it.
SONABRIX_API void RunMessageLoop();
SONABRIX_API void QuitMessageLoop();

} // namespace sonabrix

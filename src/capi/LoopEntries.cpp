// The calling thread's message loop.
#include <sonabrix/MessageLoop.h>

#include "capi/Guarded.h"

using namespace sonabrix::capi;

extern "C" {

// No control takes part in the loop calls, so a failure is known by the returned number alone and
// is stored nowhere.
int32_t sbx_do_events(void) noexcept {
    return GuardedFree([] { sonabrix::DoEvents(); });
}

int32_t sbx_run_message_loop(void) noexcept {
    return GuardedFree([] { sonabrix::RunMessageLoop(); });
}

int32_t sbx_quit_message_loop(void) noexcept {
    return GuardedFree([] { sonabrix::QuitMessageLoop(); });
}

} // extern "C"

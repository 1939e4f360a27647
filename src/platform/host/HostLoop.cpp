/*
 * Hands each public call to the calling thread's own loop, so a quit ends that thread's loop
 * alone.
 */
#include <sonabrix/MessageLoop.h>

#include "platform/host/MessageLoop.h"

namespace sonabrix {

void DoEvents() {
    platform::MessageLoop::ForThisThread().DoEvents();
}

void RunMessageLoop() {
    platform::MessageLoop::ForThisThread().Run();
}

void QuitMessageLoop() {
    platform::MessageLoop::ForThisThread().Quit();
}

} // namespace sonabrix

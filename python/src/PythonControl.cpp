/*
 * Attaches sets of Python callables to the control through sinks owned here, and silences them by
 * cookie.
 */
#include "PythonControl.h"

namespace sonabrix::python {

uint32_t PythonControl::Advise(EventHandlers handlers) {
    // Reserved first, so that push_back cannot throw once the control points at the sink.
    sinks_.reserve(sinks_.size() + 1);
    auto sink = std::make_unique<PythonSink>(control_, std::move(handlers));
    const uint32_t cookie = control_.Advise(*sink);
    sinks_.push_back({std::move(sink), cookie});
    return cookie;
}

void PythonControl::Unadvise(uint32_t cookie) {
    control_.Unadvise(cookie);
    for (auto& attached : sinks_) {
        if (attached.cookie == cookie) {
            attached.sink->Silence();
        }
    }
}

} // namespace sonabrix::python

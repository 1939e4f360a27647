// A Python exception raised by a handler the library called (an event, the format chooser): it
// cannot unwind through the library, so it waits, per thread, until the binding that called
// into the library returns, and is raised there.
#pragma once

#include <pybind11/pybind11.h>

namespace sonabrix::python {

// Keeps the exception being handled unless one is already waiting. Only inside a catch block,
// with the GIL held.
void KeepCurrentException();
bool ExceptionWaiting();
// Raises the waiting exception, if any; with the GIL held.
void RaiseWaitingException();

// Calls `handler` with the GIL taken, unless an exception is already waiting; an exception it
// raises is kept. True when it returned.
template <typename... Args> bool CallHandler(const pybind11::object& handler, Args&&... args) {
    pybind11::gil_scoped_acquire gil;
    if (!handler || handler.is_none() || ExceptionWaiting()) {
        return false;
    }
    try {
        handler(std::forward<Args>(args)...);
        return true;
    } catch (...) {
        KeepCurrentException();
        return false;
    }
}

} // namespace sonabrix::python

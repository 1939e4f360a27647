/*
 * Holds at most one Python exception per thread: the first one kept wins until
 * RaiseWaitingException moves it out.
 */
#include "PendingError.h"

#include <exception>
#include <optional>

namespace sonabrix::python {
namespace {

thread_local std::optional<pybind11::error_already_set> waiting;

} // namespace

void KeepCurrentException() {
    if (waiting) {
        return;
    }
    try {
        throw;
    } catch (pybind11::error_already_set& e) {
        waiting.emplace(std::move(e));
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        // The default constructor takes over the Python error just set and clears the
        // interpreter's indicator.
        waiting.emplace();
    }
}

bool ExceptionWaiting() {
    return waiting.has_value();
}

void RaiseWaitingException() {
    if (!waiting) {
        return;
    }
    pybind11::error_already_set e = std::move(*waiting);
    // Emptied before the throw, so that later handlers are called again.
    waiting.reset();
    throw e;
}

} // namespace sonabrix::python

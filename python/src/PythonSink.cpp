/*
 * Hands each control event to its Python callable through Call, the one place that decides whether
 * a failed callable cancels the run.
 */
#include "PythonSink.h"

#include <sonabrix/Names.h>

#include "PendingError.h"

namespace sonabrix::python {

template <typename... Args> void PythonSink::Call(const pybind11::object& handler, Args&&... args) {
    // A false result alone does not cancel; an exception must also be waiting.
    if (!CallHandler(handler, std::forward<Args>(args)...) && ExceptionWaiting()) {
        control_.Cancel();
    }
}

void PythonSink::Progress(int32_t percent) {
    Call(handlers_.progress, percent);
}

void PythonSink::Done() {
    Call(handlers_.done);
}

void PythonSink::Aborted() {
    Call(handlers_.aborted);
}

void PythonSink::ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) {
    // Both callables are tried, in this order, even when the first one raised.
    Call(handlers_.error, number, description);
    Call(handlers_.errorKind, static_cast<int32_t>(kind), number, description);
}

// Name texts come as NUL-padded areas; Python sees the names.
void PythonSink::TagCodecs(const std::string& name) {
    Call(handlers_.tagCodecs, TrimAtNul(name));
}

void PythonSink::TagFormats(const std::string& name) {
    Call(handlers_.tagFormats, TrimAtNul(name));
}

} // namespace sonabrix::python

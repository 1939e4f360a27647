/*
 * Serves a reader's reads and seeks by calling a Python file-like object, with the GIL taken in
 * each call. Both answer -1 on failure, and an exception the object raised is kept in one shared
 * slot, apart from a seek's ValueError or OSError. While the slot is filled, Read and Seek fail at
 * once without calling the object, until RaiseWaiting empties it and throws.
 */
#include "PythonBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// The most one call asks of the object: a read of any size stays one bounded copy.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 20;

} // namespace

// readinto is looked up once, from file_, which is therefore set first; None sends each Read to
// read().
PythonBytes::PythonBytes(py::object file)
    : file_(std::move(file)), readinto_(py::getattr(file_, "readinto", py::none())) {}

PythonBytes::~PythonBytes() {
    // The handles are emptied in the body because the members' own destructors run after gil has
    // gone and would drop references without the GIL.
    py::gil_scoped_acquire gil;
    file_ = py::object();
    readinto_ = py::object();
    failure_ = py::object();
}

int64_t PythonBytes::Read(std::span<uint8_t> into) {
    py::gil_scoped_acquire gil;
    if (failure_) {
        return -1;
    }
    into = into.first(std::min(into.size(), kMostAtOnce));
    try {
        if (!readinto_.is_none()) {
            const py::object got = readinto_(py::memoryview::from_memory(
                into.data(), static_cast<py::ssize_t>(into.size()), false));
            // None: a non-blocking stream with nothing ready, which a reader cannot wait for.
            const auto n = got.is_none() ? -1 : got.cast<int64_t>();
            // A count past the span would pass unwritten bytes off as data: with 4096 asked, 5000
            // gives -1, while 0 stays 0.
            return n >= 0 && static_cast<uint64_t>(n) <= into.size() ? n : -1;
        }
        const py::object got = file_.attr("read")(into.size());
        if (!py::isinstance<py::bytes>(got) && !py::isinstance<py::bytearray>(got)) {
            failure_ =
                py::module_::import("builtins")
                    .attr("TypeError")("file is read as bytes, but its read() gave " +
                                       std::string(py::str(got.get_type().attr("__name__"))) +
                                       ": open it in binary mode ('rb')");
            return -1;
        }
        const py::buffer_info bytes = py::buffer(got).request();
        const auto n = static_cast<std::size_t>(bytes.size);
        // read() may give more than it was asked for, and the copy below would then run past the
        // span.
        if (n > into.size()) {
            return -1;
        }
        std::memcpy(into.data(), bytes.ptr, n);
        return static_cast<int64_t>(n);
    } catch (py::error_already_set& e) {
        failure_ = e.value();
        return -1;
    } catch (const py::cast_error&) {
        // Reached when readinto's result does not convert to an integer; no Python exception
        // exists then, so one is made.
        failure_ = py::module_::import("builtins")
                       .attr("TypeError")("file.readinto() gave no number of bytes");
        return -1;
    }
}

int64_t PythonBytes::Seek(int64_t offset, int whence) {
    py::gil_scoped_acquire gil;
    if (failure_) {
        return -1;
    }
    try {
        return file_.attr("seek")(offset, whence).cast<int64_t>();
    } catch (const py::cast_error&) {
        return -1;
    } catch (py::error_already_set& e) {
        // A seek past what the object allows is no failure of the read, only of this move.
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_OSError)) {
            failure_ = e.value();
        }
        return -1;
    }
}

void PythonBytes::RaiseWaiting() {
    if (failure_) {
        // Emptied before the throw, so that the exception is raised once and later calls reach the
        // object again.
        py::object failure = std::exchange(failure_, py::object());
        PyErr_SetObject(py::type::handle_of(failure).ptr(), failure.ptr());
        throw py::error_already_set();
    }
}

} // namespace sonabrix::python

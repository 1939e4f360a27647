#include "Paths.h"

namespace sonabrix::python {

std::string PathArgument(const pybind11::handle& path) {
    auto name = pybind11::module_::import("os").attr("fsencode")(path).cast<std::string>();
    // The system would take the name only up to the NUL: another file.
    if (name.find('\0') != std::string::npos) {
        throw pybind11::value_error("a path holds a NUL character, which no file name can");
    }
    return name;
}

} // namespace sonabrix::python

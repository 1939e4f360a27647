// File names from Python: str, bytes or any path-like object, as the file system's bytes.
#pragma once

#include <pybind11/pybind11.h>
#include <string>

namespace sonabrix::python {

std::string PathArgument(const pybind11::handle& path);

} // namespace sonabrix::python

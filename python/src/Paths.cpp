/*
 * Lets os.fsencode encode the path; it raises TypeError for unsupported types.
 */
#include "Paths.h"

namespace sonabrix::python {

std::string PathArgument(const pybind11::handle& path) {
    return pybind11::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

} // namespace sonabrix::python

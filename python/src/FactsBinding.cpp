/*
 * Adds a module function that unwraps the Python control, turns the path into the file system's
 * bytes and returns the text FileFactsJson makes from them, holding the GIL throughout.
 */
#include <pybind11/pybind11.h>

#include <sonabrix/FileFacts.h>

#include "Bindings.h"
#include "Paths.h"
#include "PythonControl.h"

namespace sonabrix::python {

void BindFacts(pybind11::module_& m) {
    m.def(
        "_file_facts",
        [](PythonControl& control, const pybind11::object& path, const std::string& shown) {
            return FileFactsJson(control.Control(), PathArgument(path), shown);
        },
        pybind11::arg("control"), pybind11::arg("path"), pybind11::arg("shown"),
        "The facts of the control's open source as `sonabrix info --json` prints them, as JSON "
        "text, its \"file\" `shown`.");
}

} // namespace sonabrix::python

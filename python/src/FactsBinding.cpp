/*
 * Binds one function that hands the C++ control inside a PythonControl and the file name to
 * cli::FileFacts and returns the dumped JSON.
 */
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "InfoFacts.h"
#include "PythonControl.h"

namespace sonabrix::python {

void BindFacts(pybind11::module_& m) {
    m.def(
        "_file_facts",
        [](PythonControl& control, const std::string& file) {
            return cli::FileFacts(control.Control(), file).dump();
        },
        pybind11::arg("control"), pybind11::arg("file"),
        "The facts of the control's open source as `sonabrix info --json` prints them, as JSON "
        "text.");
}

} // namespace sonabrix::python

// The parts of the extension module sonabrix._sonabrix, each adding its names to it.
#pragma once

#include <pybind11/pybind11.h>

namespace sonabrix::python {

// AutomationError raised as sonabrix.Error.
void BindErrors(pybind11::module_& m);
// sonabrix.Control, the message loop, the format chooser and the tag modes.
void BindControl(pybind11::module_& m);
// _SampleReader: a file decoded into arrays; _tags_named: the tags a text names.
void BindReading(pybind11::module_& m);
// _file_facts: what `sonabrix info --json` prints of the control's open source.
void BindFacts(pybind11::module_& m);
// _SourceSetup: a control set up for each source as the command line's batch sets it up.
void BindSetup(pybind11::module_& m);

} // namespace sonabrix::python

// sonabrix._sonabrix: the library seen from Python. The package around it (python/sonabrix)
// builds the functions people call on these names.
#include "Bindings.h"

PYBIND11_MODULE(_sonabrix, m) {
    m.doc() = "Sonabrix's control and decoder; use the functions of the sonabrix package.";
    m.attr("__version__") = SONABRIX_VERSION;
    sonabrix::python::BindErrors(m);
    sonabrix::python::BindControl(m);
    sonabrix::python::BindReading(m);
    sonabrix::python::BindFacts(m);
    sonabrix::python::BindSetup(m);
    sonabrix::python::BindClaims(m);
}

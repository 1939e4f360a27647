/*
 * Turns an AutomationError that leaves a bound function into the Python exception
 * sonabrix._errors.Error, built from its number and description.
 */
#include <sonabrix/AutomationError.h>

#include "Bindings.h"

namespace sonabrix::python {

void BindErrors(pybind11::module_&) {
    pybind11::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) {
                // Other exception types pass through the catch below, and pybind11 tries its next
                // translator.
                std::rethrow_exception(thrown);
            }
        } catch (const AutomationError& e) {
            const auto error = pybind11::module_::import("sonabrix._errors")
                                   .attr("Error")(e.number(), e.description());
            PyErr_SetObject(pybind11::type::handle_of(error).ptr(), error.ptr());
        }
    });
}

} // namespace sonabrix::python

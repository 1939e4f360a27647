#include <string>

#include <sonabrix/AutomationError.h>
#include <sonabrix/ErrorKind.h>

#include "Bindings.h"

namespace sonabrix::python {

void BindErrors(pybind11::module_& m) {
    // The kinds of the library's one table, from which the package makes sonabrix.ErrorKind:
    // (value, short name, what the errors are about, number, text with its "{}" marks).
    m.def("_error_kinds", [] {
        pybind11::list kinds;
        static constexpr const char* kSubjects[] = {nullptr, "source", "destination"};
        for (int32_t value = 0;; ++value) {
            const auto kind = static_cast<ErrorKind>(value);
            const std::string name = ErrorKindName(kind);
            if (name == ErrorKindName(static_cast<ErrorKind>(-1))) {
                break;
            }
            const char* subject = kSubjects[static_cast<int32_t>(ErrorSubjectOf(kind))];
            // Each mark filled with a mark: the text as the table holds it.
            const std::string text = ErrorTextOf(kind, {"{}", "{}", "{}"});
            kinds.append(pybind11::make_tuple(value, name,
                                              subject ? pybind11::object(pybind11::str(subject))
                                                      : pybind11::object(pybind11::none()),
                                              ErrorNumberOf(kind), text));
        }
        return kinds;
    });
    pybind11::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) {
                std::rethrow_exception(thrown);
            }
        } catch (const AutomationError& e) {
            const auto error =
                pybind11::module_::import("sonabrix._errors")
                    .attr("error_of")(static_cast<int32_t>(e.kind()), e.number(), e.description());
            PyErr_SetObject(pybind11::type::handle_of(error).ptr(), error.ptr());
        }
    });
}

} // namespace sonabrix::python

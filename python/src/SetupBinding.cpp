// _SourceSetup: a control set up for one source after another as the command line's convert
// and batch set it up (the window's start checked, the output format chosen for the source's
// shape), for the cluster path's tasks, so that they write what `sonabrix batch` writes. Its
// reasons for a refusal go to standard error, as the command line prints them.
#include <cmath>
#include <optional>
#include <pybind11/stl.h>
#include <string>
#include <tuple>

#include "Bindings.h"
#include "Paths.h"
#include "PythonControl.h"
#include "SourceSetup.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// The refusal's number, text and kind, as the package's errors take them.
using Refusal = std::optional<std::tuple<int32_t, std::string, int32_t>>;

Refusal AsTuple(const std::optional<cli::SetupRefusal>& refusal) {
    if (!refusal) {
        return std::nullopt;
    }
    return std::tuple{refusal->number, refusal->text, static_cast<int32_t>(refusal->kind)};
}

cli::SourceSetup MakeSetup(std::optional<std::string> tag, std::optional<std::string> format,
                           std::optional<uint32_t> rate, std::optional<uint32_t> channels,
                           std::optional<uint32_t> bits, std::optional<double> bitrate,
                           double start) {
    cli::FormatRequest request{std::move(tag), std::move(format), {rate, channels, bits, {}}};
    if (bitrate) {
        request.fields.bitsPerSecond = static_cast<uint64_t>(std::llround(*bitrate * 1000));
    }
    return {std::move(request), start};
}

} // namespace

void BindSetup(py::module_& m) {
    py::class_<cli::SourceSetup>(m, "_SourceSetup")
        .def(py::init(&MakeSetup), py::arg("tag"), py::arg("format"), py::arg("rate"),
             py::arg("channels"), py::arg("bits"), py::arg("bitrate"), py::arg("start"))
        .def("check_names", [](const cli::SourceSetup& self) { return AsTuple(self.CheckNames()); })
        .def("prepare",
             [](cli::SourceSetup& self, PythonControl& control, const py::object& source) {
                 return AsTuple(self.Prepare(control.Control(), PathArgument(source)));
             });
}

} // namespace sonabrix::python

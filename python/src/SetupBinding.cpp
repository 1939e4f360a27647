// The library's choice of an output format, for the package's convert, write and cluster path:
// _choose_format sets a control's output as `sonabrix convert` sets it, and _SourceSetup sets a
// control up for one source after another as `sonabrix batch` does, so that all of them write
// what the command line writes.
#include <cmath>
#include <optional>
#include <pybind11/stl.h>
#include <string>
#include <tuple>

#include <sonabrix/SourceSetup.h>

#include "Bindings.h"
#include "Paths.h"
#include "PythonControl.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// The refusal's number, text and kind, as the package's errors take them.
using Refusal = std::optional<std::tuple<int32_t, std::string, int32_t>>;

Refusal AsTuple(const std::optional<SetupRefusal>& refusal) {
    if (!refusal) {
        return std::nullopt;
    }
    return std::tuple{refusal->number, refusal->text, static_cast<int32_t>(refusal->kind)};
}

// bitrate in kbit/s, as the command line's --bitrate takes it.
FormatRequest Request(std::optional<std::string> tag, std::optional<std::string> format,
                      std::optional<uint32_t> rate, std::optional<uint32_t> channels,
                      std::optional<uint32_t> bits, std::optional<double> bitrate) {
    FormatRequest request{std::move(tag), std::move(format), {rate, channels, bits, {}}};
    if (bitrate) {
        request.fields.bitrate = static_cast<uint64_t>(std::llround(*bitrate * 1000));
    }
    return request;
}

SourceSetup MakeSetup(std::optional<std::string> tag, std::optional<std::string> format,
                      std::optional<uint32_t> rate, std::optional<uint32_t> channels,
                      std::optional<uint32_t> bits, std::optional<double> bitrate, double start) {
    return {Request(std::move(tag), std::move(format), rate, channels, bits, bitrate), start};
}

const char* HowName(ChosenBy how) {
    switch (how) {
    case ChosenBy::FormatName:
        return "format";
    case ChosenBy::Fields:
        return "fields";
    case ChosenBy::TagSuggestion:
        return "tag_suggestion";
    case ChosenBy::SourceShape:
        break;
    }
    return "source_shape";
}

// Opens the source where it is given, chooses its output format and sets it on the control:
// what was chosen, with the source's length in seconds; None when the source cannot be opened
// (the control has raised its error). A refusal raises as the library's error.
std::optional<py::dict> ChooseFormat(PythonControl& python, const py::object& source,
                                     std::optional<std::string> tag,
                                     std::optional<std::string> format,
                                     std::optional<uint32_t> rate, std::optional<uint32_t> channels,
                                     std::optional<uint32_t> bits, std::optional<double> bitrate) {
    cSonabrix& control = python.Control();
    OpenedSource opened;
    if (!source.is_none()) {
        auto found = OpenSource(control, PathArgument(source));
        if (!found) {
            return std::nullopt;
        }
        opened = std::move(*found);
    }
    const auto result = control.ChooseFormat(
        Request(std::move(tag), std::move(format), rate, channels, bits, bitrate), opened.shape);
    if (const auto* refused = std::get_if<FormatRefusal>(&result)) {
        throw AutomationError(refused->kind, refused->number, refused->text);
    }
    const auto& chosen = std::get<ChosenFormat>(result);
    py::dict facts;
    facts["tag"] = chosen.tagName;
    facts["format"] = chosen.formatName;
    facts["how"] = HowName(chosen.how);
    facts["rate"] = chosen.format.rate;
    facts["channels"] = chosen.format.channels;
    facts["bits"] = chosen.format.bits;
    facts["seconds"] = source.is_none() ? py::object(py::none()) : py::float_(opened.seconds);
    return facts;
}

} // namespace

void BindSetup(py::module_& m) {
    m.def("_choose_format", &ChooseFormat, py::arg("control"), py::arg("source"),
          py::arg("tag") = py::none(), py::arg("format") = py::none(), py::arg("rate") = py::none(),
          py::arg("channels") = py::none(), py::arg("bits") = py::none(),
          py::arg("bitrate") = py::none());
    py::class_<SourceSetup>(m, "_SourceSetup")
        .def(py::init(&MakeSetup), py::arg("tag"), py::arg("format"), py::arg("rate"),
             py::arg("channels"), py::arg("bits"), py::arg("bitrate"), py::arg("start"))
        .def("check_names", [](const SourceSetup& self) { return AsTuple(self.CheckNames()); })
        .def("prepare", [](SourceSetup& self, PythonControl& control, const py::object& source) {
            return AsTuple(self.Prepare(control.Control(), PathArgument(source)));
        });
}

} // namespace sonabrix::python

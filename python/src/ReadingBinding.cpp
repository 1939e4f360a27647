// _read: a file decoded into a flat NumPy array that owns the converter's samples, with the GIL
// given up while it decodes; the package shapes and scales it. _tags_named: the tags a text names
// among those a control lists, by the library's one rule.
#include <algorithm>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <span>
#include <vector>

#include <sonabrix/TagNames.h>

#include "Bindings.h"
#include "FileDecoding.h"
#include "Paths.h"
#include "PythonControl.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// The NumPy type of the converter's samples; 24-bit samples stay bytes, three a sample.
py::dtype TypeOf(const SampleFacts& decoded) {
    if (decoded.isFloat) {
        return py::dtype(decoded.bits == 64 ? "<f8" : "<f4");
    }
    switch (decoded.bits) {
    case 8:
    case 24:
        return py::dtype("u1");
    case 16:
        return py::dtype("<i2");
    default:
        return py::dtype("<i4");
    }
}

// (samples, (rate, channels, bits, is_float)): the samples a flat array in memory NumPy
// allocates (large arrays on huge pages, where the system has them), of the size the header
// gives, and copied into one of the size found only when the data holds more or much less.
py::tuple Read(const py::object& path, bool keepDepth) {
    const std::string name = PathArgument(path);
    std::optional<FileDecoder> decoder;
    {
        py::gil_scoped_release released;
        decoder.emplace(name, keepDepth);
    }
    const SampleFacts facts = decoder->Facts();
    py::array_t<uint8_t> bytes(static_cast<py::ssize_t>(decoder->ExpectedBytes()));
    const std::span<uint8_t> memory(bytes.mutable_data(), static_cast<std::size_t>(bytes.size()));
    std::vector<uint8_t> rest;
    std::size_t used = 0;
    {
        py::gil_scoped_release released;
        used = decoder->ReadAll(memory, rest);
        decoder.reset();
    }
    // Memory the header promised but the data did not fill is not kept alive by the array.
    if (!rest.empty() || used < memory.size() / 2) {
        py::array_t<uint8_t> whole(static_cast<py::ssize_t>(used + rest.size()));
        std::copy_n(memory.begin(), used, whole.mutable_data());
        std::copy(rest.begin(), rest.end(), whole.mutable_data() + used);
        used = static_cast<std::size_t>(whole.size());
        bytes = std::move(whole);
    }
    const py::dtype type = TypeOf(facts);
    const auto count = static_cast<py::ssize_t>(used) / type.itemsize();
    return py::make_tuple(py::array(type, {count}, {type.itemsize()}, bytes.data(), bytes),
                          py::make_tuple(facts.rate, facts.channels, facts.bits, facts.isFloat));
}

} // namespace

void BindReading(py::module_& m) {
    m.def("_read", &Read, py::arg("path"), py::arg("keep_depth"));
    m.def(
        "_tags_named",
        [](PythonControl& control, const std::string& text) {
            std::vector<std::pair<std::string, std::string>> named;
            for (auto& t : TagsNamed(ListedTags(control.Control().ListedFormats()), text)) {
                named.emplace_back(std::move(t.name), std::move(t.alias));
            }
            return named;
        },
        py::arg("control"), py::arg("text"));
}

} // namespace sonabrix::python

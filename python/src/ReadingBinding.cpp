// _read: a file decoded into a NumPy array of (frames, channels) that owns the decoded samples,
// with the GIL given up while it decodes. _pick_name: which of the names the control's own
// search takes for a wanted text.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <sonabrix/Names.h>

#include "Bindings.h"
#include "FileDecoding.h"
#include "Paths.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

template <typename Sample> py::tuple AsArray(DecodedFile<Sample> decoded) {
    auto owned = std::make_unique<std::vector<Sample>>(std::move(decoded.samples));
    const auto channels = static_cast<py::ssize_t>(decoded.channels);
    const auto frames = static_cast<py::ssize_t>(owned->size()) / channels;
    Sample* data = owned->data();
    // The capsule frees the samples with the array's last reference.
    const py::capsule base(owned.get(), [](void* samples) {
        std::unique_ptr<std::vector<Sample>>(static_cast<std::vector<Sample>*>(samples));
    });
    owned.release();
    const auto size = static_cast<py::ssize_t>(sizeof(Sample));
    py::array_t<Sample> array({frames, channels}, {channels * size, size}, data, base);
    return py::make_tuple(std::move(array), decoded.rate);
}

py::tuple Read(const py::object& path, bool asFloat) {
    const std::string name = PathArgument(path);
    if (asFloat) {
        DecodedFile<float> decoded;
        {
            py::gil_scoped_release released;
            decoded = DecodeAsFloat(name);
        }
        return AsArray(std::move(decoded));
    }
    DecodedFile<int16_t> decoded;
    {
        py::gil_scoped_release released;
        decoded = DecodeAsInt16(name);
    }
    return AsArray(std::move(decoded));
}

} // namespace

void BindReading(py::module_& m) {
    m.def("_read", &Read, py::arg("path"), py::arg("as_float"));
    m.def("_pick_name", &PickName, py::arg("names"), py::arg("wanted"));
}

} // namespace sonabrix::python

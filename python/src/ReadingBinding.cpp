// _SampleReader: the library's sample reader over a path or a binary file-like object, decoding
// into NumPy arrays the package allocates, with the GIL given up while it decodes. _tags_named:
// the tags a text names among those a control lists, by the library's one rule.
#include <memory>
#include <optional>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <span>
#include <vector>

#include <sonabrix/AutomationError.h>
#include <sonabrix/SampleReader.h>
#include <sonabrix/TagNames.h>

#include "Bindings.h"
#include "Paths.h"
#include "PythonBytes.h"
#include "PythonControl.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// The reader's view of bytes the binding keeps: what the object raised outlives a reader that
// failed to open.
class Shared final : public ByteSource {
public:
    explicit Shared(std::shared_ptr<PythonBytes> bytes) : bytes_(std::move(bytes)) {}
    int64_t Read(std::span<uint8_t> into) override { return bytes_->Read(into); }
    int64_t Seek(int64_t offset, int whence) override { return bytes_->Seek(offset, whence); }

private:
    std::shared_ptr<PythonBytes> bytes_;
};

class Reader {
public:
    static std::unique_ptr<Reader> FromPath(const py::object& path) {
        auto reader = std::make_unique<Reader>();
        const std::string name = PathArgument(path);
        reader->Guarded([&] { reader->reader_.emplace(name); });
        return reader;
    }

    static std::unique_ptr<Reader> FromFile(const py::object& file) {
        auto reader = std::make_unique<Reader>();
        reader->bytes_ = std::make_shared<PythonBytes>(file);
        reader->Guarded([&] { reader->reader_.emplace(std::make_unique<Shared>(reader->bytes_)); });
        return reader;
    }

    ~Reader() {
        // The reader may call into the object as it closes.
        reader_.reset();
    }

    const SampleReader& Get() const { return *reader_; }

    void Seek(int64_t frame) {
        if (frame < 0) {
            throw py::value_error("frame is 0 or more, not " + std::to_string(frame));
        }
        Guarded([&] { reader_->Seek(frame); });
    }

    // Decodes into `out`, C-contiguous, of int16, int32, float32 or float64, a whole number of
    // frames: the frames decoded.
    std::size_t ReadInto(py::array out) {
        if (!out.writeable() || (out.flags() & py::array::c_style) == 0) {
            throw py::value_error("out is a writable, C-contiguous array");
        }
        const auto size = static_cast<std::size_t>(out.size());
        if (size % reader_->Channels() != 0) {
            throw py::value_error("out holds a whole number of frames of " +
                                  std::to_string(reader_->Channels()) + " channels");
        }
        if (py::isinstance<py::array_t<int16_t, 0>>(out)) {
            return Into<int16_t>(out, size);
        }
        if (py::isinstance<py::array_t<int32_t, 0>>(out)) {
            return Into<int32_t>(out, size);
        }
        if (py::isinstance<py::array_t<float, 0>>(out)) {
            return Into<float>(out, size);
        }
        if (py::isinstance<py::array_t<double, 0>>(out)) {
            return Into<double>(out, size);
        }
        throw py::type_error("out is an array of int16, int32, float32 or float64, not " +
                             std::string(py::str(out.dtype())));
    }

private:
    template <typename T> std::size_t Into(py::array& out, std::size_t size) {
        const std::span<T> samples(static_cast<T*>(out.mutable_data()), size);
        std::size_t frames = 0;
        Guarded([&] { frames = reader_->Read(samples); });
        return frames;
    }

    // Runs `call` with the GIL given up; an exception the file object raised is raised in
    // place of the library's error it caused.
    template <typename Call> void Guarded(Call&& call) {
        try {
            py::gil_scoped_release released;
            call();
        } catch (const AutomationError&) {
            if (bytes_) {
                bytes_->RaiseWaiting();
            }
            throw;
        }
    }

    std::shared_ptr<PythonBytes> bytes_;
    std::optional<SampleReader> reader_;
};

} // namespace

void BindReading(py::module_& m) {
    py::class_<Reader>(m, "_SampleReader")
        .def_static("from_path", &Reader::FromPath, py::arg("path"))
        .def_static("from_file", &Reader::FromFile, py::arg("file"))
        .def_property_readonly("samplerate", [](const Reader& r) { return r.Get().Rate(); })
        .def_property_readonly("channels", [](const Reader& r) { return r.Get().Channels(); })
        .def_property_readonly("frames", [](const Reader& r) { return r.Get().Frames(); })
        .def_property_readonly("position", [](const Reader& r) { return r.Get().Position(); })
        .def_property_readonly("format_tag", [](const Reader& r) { return r.Get().Format().tag; })
        .def_property_readonly("sample_tag",
                               [](const Reader& r) { return r.Get().Format().sampleTag; })
        .def_property_readonly("bits", [](const Reader& r) { return r.Get().Format().bits; })
        .def("seek", &Reader::Seek, py::arg("frame"))
        .def("read_into", &Reader::ReadInto, py::arg("out"));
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

// _SourceClaims: which of the library's sources reads a file, by its content, as the command
// line's batch asks it of each file of a tree.
#include <pybind11/stl.h>
#include <string>
#include <tuple>

#include <sonabrix/SourceClaim.h>

#include "Bindings.h"
#include "Paths.h"

namespace py = pybind11;

namespace sonabrix::python {
namespace {

// The switch has no default, so a compiler can warn when a Kind is added without a name here; the
// return below it covers a value outside the enumerators. Python gets these strings.
const char* KindName(SourceClaim::Kind kind) {
    switch (kind) {
    case SourceClaim::Kind::Readable:
        return "readable";
    case SourceClaim::Kind::NotAudio:
        return "not_audio";
    case SourceClaim::Kind::NoLibrary:
        return "no_library";
    case SourceClaim::Kind::Unreadable:
        return "unreadable";
    }
    return "not_audio";
}

} // namespace

void BindClaims(py::module_& m) {
    py::class_<SourceClaims>(m, "_SourceClaims")
        .def(py::init<>())
        .def(
            "of",
            [](const SourceClaims& claims, const py::object& path) {
                // PathArgument calls os.fsencode and raises ValueError on a NUL, so it must run
                // before the GIL is given up below; afterwards only the C++ string is used.
                const std::string name = PathArgument(path);
                SourceClaim claim;
                {
                    py::gil_scoped_release unlocked;
                    claim = claims.Of(name);
                }
                // The scope above has ended, so the GIL is held again when pybind11 turns this
                // tuple into Python objects; claim is declared outside that scope to live until
                // here.
                return std::tuple{KindName(claim.kind), claim.source, claim.missing};
            },
            "(kind, source, missing) of the file: kind 'readable', 'not_audio', 'no_library' "
            "(missing names what) or 'unreadable'; source the claiming source's extension")
        .def(
            "named_as_audio",
            [](const SourceClaims& claims, const py::object& name) {
                return claims.NamedAsAudio(PathArgument(name));
            },
            "Whether the name ends in the extension of a file a source reads, in any case");
}

} // namespace sonabrix::python

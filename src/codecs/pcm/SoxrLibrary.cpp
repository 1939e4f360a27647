/*
 * Resolves the libsoxr entry points by name into one table of function pointers through
 * LoadCodecLibrary, and gives callers either that table or the reason it cannot be used.
 */
#include "codecs/pcm/SoxrLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// Stops at the first name that does not resolve, so true means every pointer is bound.
bool Bind(platform::SharedLibrary& so, SoxrLibrary& f) {
    return so.Bind(f.create, "soxr_create") && so.Bind(f.destroy, "soxr_delete") &&
           so.Bind(f.process, "soxr_process") && so.Bind(f.clear, "soxr_clear") &&
           so.Bind(f.ioSpec, "soxr_io_spec") && so.Bind(f.qualitySpec, "soxr_quality_spec") &&
           so.Bind(f.runtimeSpec, "soxr_runtime_spec");
}

const LoadedLibrary<SoxrLibrary>& Loaded() {
    // The soname of the ABI soxr.h describes.
    return LoadCodecLibrary<SoxrLibrary>("libsoxr.so.0", Bind);
}

} // namespace

const SoxrLibrary* Soxr() {
    return Loaded().Usable();
}

const std::string& SoxrLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix

/*
 * Binds libgsm's entry points into one table; both accessors go through the same Loaded() result,
 * one for the table and the other for the failure text.
 */
#include "codecs/gsm/GsmLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

bool Bind(platform::SharedLibrary& so, GsmLibrary& f) {
    // The chain stops at the first name that does not bind.
    return so.Bind(f.create, "gsm_create") && so.Bind(f.destroy, "gsm_destroy") &&
           so.Bind(f.option, "gsm_option") && so.Bind(f.encode, "gsm_encode") &&
           so.Bind(f.decode, "gsm_decode");
}

const LoadedLibrary<GsmLibrary>& Loaded() {
    // The soname of the ABI gsm.h describes.
    return LoadCodecLibrary<GsmLibrary>("libgsm.so.1", Bind);
}

} // namespace

const GsmLibrary* Gsm() {
    return Loaded().Usable();
}

const std::string& GsmLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix

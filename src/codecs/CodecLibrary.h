// The functions of a codec library (LAME, libmpg123, libgsm, libsoxr), loaded once per process
// when the first conversion that needs them starts. A conversion whose library cannot be loaded
// is refused, and the plan that refused it says which library was missing (DriverConversion).
#pragma once

#include <memory>
#include <string>

#include "platform/library/SharedLibrary.h"

namespace sonabrix {

template <typename Functions> struct LoadedLibrary {
    platform::SharedLibrary library;
    Functions functions{};
    bool usable = false;

    explicit LoadedLibrary(const char* name) : library(name) {}
    // The functions; nullptr when the library or one of its functions is missing.
    const Functions* Usable() const { return usable ? &functions : nullptr; }
    // Why the library cannot be used, naming it; empty while it can.
    const std::string& Failure() const { return library.Failure(); }
};

// `bind` takes each function of `Functions` from the library; the first call per Functions type
// loads the library, every later one returns what that call found.
template <typename Functions>
const LoadedLibrary<Functions>&
LoadCodecLibrary(const char* soname, bool (*bind)(platform::SharedLibrary&, Functions&)) {
    static const std::unique_ptr<const LoadedLibrary<Functions>> loaded = [&] {
        auto l = std::make_unique<LoadedLibrary<Functions>>(soname);
        l->usable = bind(l->library, l->functions) && l->library.Usable();
        return std::unique_ptr<const LoadedLibrary<Functions>>(std::move(l));
    }();
    return *loaded;
}

} // namespace sonabrix

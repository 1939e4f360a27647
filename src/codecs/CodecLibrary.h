// The functions of a codec library (LAME, libmpg123, libgsm, libsoxr), loaded once per process
// when the first conversion that needs them starts. A conversion whose library cannot be loaded
// is refused, and the library's failure is noted for the run that asked (SharedLibrary.h).
#pragma once

#include <memory>

#include "platform/library/SharedLibrary.h"

namespace sonabrix {

// `bind` takes each function of `Functions` from the library; the first call per Functions type
// loads the library, every later one returns what that call found. nullptr when the library or
// one of its functions is missing.
template <typename Functions>
const Functions* LoadCodecLibrary(const char* soname,
                                  bool (*bind)(platform::SharedLibrary&, Functions&)) {
    struct Loaded {
        explicit Loaded(const char* name) : library(name) {}
        platform::SharedLibrary library;
        Functions functions{};
        bool usable = false;
    };
    static const std::unique_ptr<const Loaded> loaded = [&] {
        auto l = std::make_unique<Loaded>(soname);
        l->usable = bind(l->library, l->functions) && l->library.Usable();
        return std::unique_ptr<const Loaded>(std::move(l));
    }();
    if (!loaded->usable) {
        platform::NoteLibraryFailure(loaded->library.Failure());
        return nullptr;
    }
    return &loaded->functions;
}

} // namespace sonabrix

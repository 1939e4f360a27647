// The properties the fuzz targets check besides the sanitizers' own: a broken one stops the
// run with its text, and libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace sonabrix::fuzz {

inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz: property broken: %s\n", property);
        std::abort();
    }
}

} // namespace sonabrix::fuzz

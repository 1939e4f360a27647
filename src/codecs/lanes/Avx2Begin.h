// Included after every other header of a file whose code from here on is built for AVX2, up to
// codecs/lanes/Avx2End.h; it brings the AVX2 lanes with it. Only x86-64 builds include it.
// Deliberately without an include guard: each include opens one region.
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "codecs/lanes/Avx2Lanes.h"

// Closes the AVX2 region that codecs/lanes/Avx2Begin.h opened.
// Deliberately without an include guard: each include closes one region.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

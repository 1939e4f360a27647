/*
 * Asks the processor once about AVX2 and keeps the answer; builds for other architectures answer
 * false.
 */
#include "codecs/lanes/Processor.h"

namespace sonabrix::lanes {

bool HasAvx2() {
#if defined(__x86_64__)
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

} // namespace sonabrix::lanes

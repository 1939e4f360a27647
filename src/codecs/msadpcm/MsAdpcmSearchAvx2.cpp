// The search kernels built for AVX2, on x86-64 processors that have it. The kernel header comes
// after every other header, inside the AVX2 region, so that nothing shared with other files is
// built for AVX2; its instantiation here has internal linkage.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "codecs/lanes/Processor.h"
#include "codecs/msadpcm/MsAdpcmSearch.h"
#include "codecs/msadpcm/MsAdpcmTables.h"
#include "platform/Bytes.h"

#if defined(__x86_64__)

#include "codecs/lanes/Avx2Begin.h"
// The code built for AVX2:
#include "codecs/msadpcm/MsAdpcmSearchKernel.h"

namespace sonabrix::msadpcm {

template struct SearchKernel<lanes::Avx2Ops>;

} // namespace sonabrix::msadpcm

#include "codecs/lanes/Avx2End.h"

#endif

namespace sonabrix::msadpcm {

const SearchKernels* Avx2SearchKernels() {
#if defined(__x86_64__)
    return lanes::HasAvx2() ? &SearchKernel<lanes::Avx2Ops>::kKernels : nullptr;
#else
    return nullptr;
#endif
}

} // namespace sonabrix::msadpcm

// The lane decoder built for AVX2, on x86-64 processors that have it. The kernel header comes
// after every other header, inside the AVX2 region, so that nothing shared with other files is
// built for AVX2; its instantiation here has internal linkage.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "codecs/lanes/Processor.h"
#include "codecs/msadpcm/MsAdpcmDecodeLanes.h"
#include "codecs/msadpcm/MsAdpcmTables.h"

#if defined(__x86_64__)

#include "codecs/lanes/Avx2Begin.h"
// The code built for AVX2:
#include "codecs/msadpcm/MsAdpcmDecodeKernel.h"

namespace sonabrix::msadpcm {

template struct DecodeKernel<lanes::Avx2Ops>;

} // namespace sonabrix::msadpcm

#include "codecs/lanes/Avx2End.h"

#endif

namespace sonabrix::msadpcm {

LaneDecoder Avx2LaneDecoder() {
#if defined(__x86_64__)
    return lanes::HasAvx2() ? &DecodeKernel<lanes::Avx2Ops>::Decode : nullptr;
#else
    return nullptr;
#endif
}

} // namespace sonabrix::msadpcm

// The search kernels in plain C++: eight lanes as an array, every operation a loop over them.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/lanes/PortableLanes.h"
#include "codecs/msadpcm/MsAdpcmSearchKernel.h"

namespace sonabrix::msadpcm {
const SearchKernels& PortableSearchKernels() {
    return SearchKernel<lanes::PortableOps>::kKernels;
}

} // namespace sonabrix::msadpcm

// The search kernel in plain C++: eight lanes as an array, every operation a loop over them.
#include <array>
#include <cstdint>
#include <span>

#include "codecs/ima/ImaAdpcmSearchKernel.h"
#include "codecs/lanes/PortableLanes.h"

namespace sonabrix::ima {

const SearchKernels& PortableSearchKernels() {
    return SearchKernel<lanes::PortableOps>::kKernels;
}

} // namespace sonabrix::ima

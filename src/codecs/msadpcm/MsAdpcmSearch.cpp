/*
 * Chooses the search kernels on the first call and returns the same set ever after.
 */
#include "codecs/msadpcm/MsAdpcmSearch.h"

namespace sonabrix::msadpcm {

const SearchKernels& SearchKernelsForThisProcessor() {
    static const SearchKernels& kernels =
        Avx2SearchKernels() != nullptr ? *Avx2SearchKernels() : PortableSearchKernels();
    return kernels;
}

} // namespace sonabrix::msadpcm

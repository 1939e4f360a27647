// The lane decoder in plain C++, and the choice of build.
#include "codecs/msadpcm/MsAdpcmDecodeLanes.h"

#include "codecs/lanes/PortableLanes.h"
#include "codecs/msadpcm/MsAdpcmDecodeKernel.h"

namespace sonabrix::msadpcm {

LaneDecoder PortableLaneDecoder() {
    return &DecodeKernel<lanes::PortableOps>::Decode;
}

LaneDecoder LaneDecoderForThisProcessor() {
    static const LaneDecoder decoder = Avx2LaneDecoder();
    return decoder;
}

} // namespace sonabrix::msadpcm

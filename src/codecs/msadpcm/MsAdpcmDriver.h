// The Microsoft ADPCM codec installed in the codec service: tag 2, decoding to and encoding from
// 16-bit PCM of the same rate and channels.
#pragma once

#include <memory>

#include "codecs/StandardDriver.h"

namespace sonabrix {

class MsAdpcmDriver final : public StandardDriver {
public:
    MsAdpcmDriver();
};

std::shared_ptr<const AcmDriver> MakeMsAdpcmDriver();

} // namespace sonabrix

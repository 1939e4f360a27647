// The PCM converter installed in the codec service: PCM between 8, 16, 24 and 32 bits, plain or
// extensible, any channel layout to itself, mono or stereo, and any sample rate to any other.
#pragma once

#include "codecs/StandardDriver.h"

namespace sonabrix {

class PcmDriver final : public StandardDriver {
public:
    PcmDriver();
};

} // namespace sonabrix

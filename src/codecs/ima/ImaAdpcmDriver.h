// The IMA ADPCM codec installed in the codec service: decodes IMA ADPCM ("DVI") blocks of any
// consistent layout to 16-bit PCM and encodes 16-bit PCM into them, mono and stereo.
#pragma once

#include <memory>

#include "codecs/StandardDriver.h"

namespace sonabrix {

class ImaAdpcmDriver final : public StandardDriver {
public:
    ImaAdpcmDriver();
};

std::shared_ptr<const AcmDriver> MakeImaAdpcmDriver();

} // namespace sonabrix

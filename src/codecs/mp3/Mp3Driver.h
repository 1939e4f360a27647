// The MPEG Layer-3 codec installed in the codec service: encodes 16-bit PCM with LAME at the
// constant bit rates of its standard formats and decodes any Layer III stream in a WAV file to
// 16-bit PCM with libmpg123, mono and stereo, 8000 to 48000 Hz.
#pragma once

#include <memory>

#include "codecs/StandardDriver.h"

namespace sonabrix {

class Mp3Driver final : public StandardDriver {
public:
    Mp3Driver();
};

std::shared_ptr<const AcmDriver> MakeMp3Driver();

} // namespace sonabrix

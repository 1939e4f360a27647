// The GSM 6.10 codec installed in the codec service: decodes the 65-byte blocks of WAV files'
// GSM 6.10 data to 16-bit PCM and encodes 16-bit PCM into them, mono, through libgsm.
#pragma once

#include <memory>

#include "codecs/StandardDriver.h"

namespace sonabrix {

class GsmDriver final : public StandardDriver {
public:
    GsmDriver();
};

std::shared_ptr<const AcmDriver> MakeGsmDriver();

} // namespace sonabrix

// The IEEE float codec installed in the codec service: 32 and 64-bit float (plain or
// extensible) to 8, 16, 24 and 32-bit PCM, and that PCM to 32-bit float, at the same rate and
// channels.
#pragma once

#include <memory>

#include "codecs/StandardDriver.h"

namespace sonabrix {

class FloatDriver final : public StandardDriver {
public:
    FloatDriver();
};

std::shared_ptr<const AcmDriver> MakeFloatDriver();

} // namespace sonabrix

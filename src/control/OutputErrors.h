// The Error event each output fault raises: one number and one text a fault.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileio/OutputFault.h"

namespace sonabrix {

struct ErrorEvent {
    int32_t number;
    std::string_view text;
};

ErrorEvent OutputError(OutputFault fault);

// A source whose data gave bytes but no audio.
inline constexpr ErrorEvent kNoAudioError{19, "Source data decodes to no audio"};

} // namespace sonabrix

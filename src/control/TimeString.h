// Seconds as hours:minutes:seconds, the hours unbounded and ungrouped.
#pragma once

#include <cstdint>
#include <string>

namespace sonabrix {

// Hours and minutes are rounded down, seconds are the truncated remainder (taking the sign of
// the input), so -1 gives "-1:59:-01".
std::string SecondsAsTimeString(int32_t seconds);

} // namespace sonabrix

#include "control/TimeString.h"

#include <cmath>
#include <cstdio>

namespace sonabrix {
namespace {

// At least two digits, a minus sign in front of them for negative values.
std::string TwoDigits(int64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, v < 0 ? "-%02lld" : "%02lld",
                  static_cast<long long>(v < 0 ? -v : v));
    return text;
}

} // namespace

std::string SecondsAsTimeString(int32_t seconds) {
    const int64_t s = seconds;
    const auto hours = static_cast<int64_t>(std::floor(static_cast<double>(s) / 3600.0));
    const int64_t minutes =
        static_cast<int64_t>(std::floor(static_cast<double>(s) / 60.0)) - 60 * hours;
    const int64_t rest = s % 60;
    return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(rest);
}

} // namespace sonabrix

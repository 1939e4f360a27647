// Rounding and range-safe conversions shared by every layer: values derived from file headers
// can be absurd, and converting them must never overflow or wrap.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sonabrix {

// a x b and a + b, or the largest uint64_t where they would overflow: sizes computed from
// claimed lengths stay bounded.
constexpr uint64_t SaturatingMul(uint64_t a, uint64_t b) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    return a != 0 && b > kMax / a ? kMax : a * b;
}
constexpr uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    return b > kMax - a ? kMax : a + b;
}

// Nearest integer, ties to even (the default IEEE rounding mode).
inline double RoundHalfEven(double v) {
    return std::nearbyint(v);
}

// Saturating conversion of a wide integer to a narrower one.
template <typename To, typename From> constexpr To SaturateCast(From v) {
    static_assert(std::numeric_limits<To>::is_integer && std::numeric_limits<From>::is_integer);
    using Lim = std::numeric_limits<To>;
    if constexpr (std::numeric_limits<From>::is_signed) {
        if (static_cast<long long>(v) < static_cast<long long>(Lim::min())) {
            return Lim::min();
        }
    }
    if (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(Lim::max())) {
        return Lim::max();
    }
    return static_cast<To>(v);
}

// Rounds ties to even and saturates; NaN gives 0.
inline int32_t RoundToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    const double r = RoundHalfEven(v);
    if (r >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (r <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(r);
}

} // namespace sonabrix

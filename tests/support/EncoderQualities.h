// The searching encoders' qualities in order, for tests that run each.
#pragma once

#include <array>
#include <gtest/gtest.h>
#include <string>

#include <sonabrix/EncoderQuality.h>

namespace sonabrix::test {

inline constexpr auto kQualities = [] {
    std::array<EncoderQuality, kEncoderQualityNames.size()> qualities{};
    for (std::size_t i = 0; i < qualities.size(); ++i) {
        qualities[i] = kEncoderQualityNames[i].quality;
    }
    return qualities;
}();

inline std::string QualityName(EncoderQuality quality) {
    return std::string(EncoderQualityNameOf(quality));
}

// Runs body once at each quality, named in its failures.
template <class Body> void ForEachQuality(Body body) {
    for (const auto quality : kQualities) {
        SCOPED_TRACE(QualityName(quality));
        body(quality);
    }
}

} // namespace sonabrix::test

// The searching encoders' qualities in order, for tests that run each.
#pragma once

#include <array>
#include <gtest/gtest.h>

#include <sonabrix/EncoderQuality.h>

namespace sonabrix::test {

inline constexpr std::array<EncoderQuality, 3> kQualities = {
    EncoderQuality::Fast, EncoderQuality::Default, EncoderQuality::Best};

inline const char* QualityName(EncoderQuality quality) {
    switch (quality) {
    case EncoderQuality::Fast:
        return "fast";
    case EncoderQuality::Default:
        return "default";
    case EncoderQuality::Best:
        return "best";
    }
    return "?";
}

// Runs body once at each quality, named in its failures.
template <class Body> void ForEachQuality(Body body) {
    for (const auto quality : kQualities) {
        SCOPED_TRACE(QualityName(quality));
        body(quality);
    }
}

} // namespace sonabrix::test

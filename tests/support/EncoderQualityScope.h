// The searching encoders' quality set for a scope, the one before restored after it; and the
// qualities in order, for tests that run each.
#pragma once

#include <array>
#include <gtest/gtest.h>

#include "codecs/EncoderQualitySetting.h"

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

class ScopedEncoderQuality {
public:
    explicit ScopedEncoderQuality(EncoderQuality quality) : before_(CurrentEncoderQuality()) {
        SetEncoderQuality(quality);
    }
    ~ScopedEncoderQuality() { SetEncoderQuality(before_); }
    ScopedEncoderQuality(const ScopedEncoderQuality&) = delete;
    ScopedEncoderQuality& operator=(const ScopedEncoderQuality&) = delete;

private:
    EncoderQuality before_;
};

// Runs body once at each quality, set for its run and named in its failures.
template <class Body> void ForEachQuality(Body body) {
    for (const auto quality : kQualities) {
        SCOPED_TRACE(QualityName(quality));
        const ScopedEncoderQuality scope(quality);
        body(quality);
    }
}

} // namespace sonabrix::test

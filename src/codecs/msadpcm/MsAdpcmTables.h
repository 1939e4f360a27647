// The fixed numbers of Microsoft ADPCM: the step adaptation factors, the seven standard predictor
// coefficient pairs and the bound that keeps a hostile stream's step within 32 bits.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace sonabrix::msadpcm {

struct CoefficientPair {
    int16_t first = 0;  // weighs the newer sample
    int16_t second = 0; // weighs the older sample

    bool operator==(const CoefficientPair&) const = default;
};

// Step factors in 1/256 by nibble: the magnitude of the signed nibble decides.
inline constexpr std::array<int32_t, 16> kAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                                        768, 614, 512, 409, 307, 230, 230, 230};

inline constexpr std::array<CoefficientPair, 7> kStandardCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

inline constexpr int32_t kMinDelta = 16;
// The largest step a block header holds.
inline constexpr int32_t kMaxHeaderDelta = 32767;
// A step of a stream that keeps growing stops here, so that step x factor stays in 32 bits.
inline constexpr int32_t kMaxDelta = std::numeric_limits<int32_t>::max() / 768;

// The step after a nibble: delta x factor / 256, at least 16.
constexpr int32_t NextDelta(int32_t delta, uint8_t nibble) {
    const int32_t next = (delta * kAdaptation[nibble & 15]) >> 8;
    return next < kMinDelta ? kMinDelta : (next > kMaxDelta ? kMaxDelta : next);
}

} // namespace sonabrix::msadpcm

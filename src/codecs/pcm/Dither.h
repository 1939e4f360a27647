// TPDF dither for a reduction of bit depth: each sample gets the sum of two independent uniform
// values of half a step of the target each way, a triangular noise of one step each way that
// decorrelates the rounding error from the signal, as sox adds by default. Off unless the run
// asks for it (StreamSettings::dither).
#pragma once

#include <cstdint>
#include <span>

namespace sonabrix {

class TpdfDither {
public:
    // bits: the depth the samples are rounded to next, 8 to 32.
    explicit TpdfDither(uint16_t bits);

    // Adds the noise to values in units of full scale.
    template <typename T> void Apply(std::span<T> values) {
        for (T& v : values) {
            v += static_cast<T>(Next());
        }
    }

private:
    // One noise value in units of full scale.
    double Next();

    double step_;                          // one step of the target in units of full scale
    uint64_t state_ = 0x9E3779B97F4A7C15u; // a fixed seed, so a conversion repeats exactly
};

} // namespace sonabrix

/*
 * Draws triangular noise from one generator state, so each value depends on the calls before it.
 */
#include "codecs/pcm/Dither.h"

#include <cmath>

namespace sonabrix {

// Full scale spans -1 to 1, so 16 bits give 2 / 65536 = 2^-15.
TpdfDither::TpdfDither(uint16_t bits) : step_(std::ldexp(1.0, 1 - bits)) {}

double TpdfDither::Next() {
    // xorshift64*: two 32-bit uniform values from one step.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const uint64_t r = state_ * 0x2545F4914F6CDD1Du;
    constexpr double kUnit = 1.0 / 4294967296.0;
    const double a = static_cast<double>(r >> 32) * kUnit;
    const double b = static_cast<double>(r & 0xFFFFFFFFu) * kUnit;
    // The sum lies in [0, 2); subtracting 1 centres it on zero.
    return (a + b - 1.0) * step_;
}

} // namespace sonabrix

/*
 * Turns float samples into interleaved little-endian bytes at the end of a caller's buffer. Both
 * functions grow the buffer once, then write through a pointer in the sequence that order gives.
 */
#include "sources/decoded/FloatPacking.h"

#include <bit>

namespace sonabrix {
namespace {

// Shifts fix the byte order whatever the host's: 1.0f (0x3F800000) is stored as 00 00 80 3F.
// Returns where the next sample goes.
uint8_t* PutFloat(float v, uint8_t* at) {
    const auto bits = std::bit_cast<uint32_t>(v);
    at[0] = static_cast<uint8_t>(bits);
    at[1] = static_cast<uint8_t>(bits >> 8);
    at[2] = static_cast<uint8_t>(bits >> 16);
    at[3] = static_cast<uint8_t>(bits >> 24);
    return at + 4;
}

} // namespace

void AppendPlanarFloats(std::span<const float* const> planes, std::size_t frames,
                        std::span<const int> order, std::vector<uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + frames * order.size() * sizeof(float));
    uint8_t* at = out.data() + start;
    for (std::size_t i = 0; i < frames; ++i) {
        for (const int c : order) {
            at = PutFloat(planes[static_cast<std::size_t>(c)][i], at);
        }
    }
}

void AppendInterleavedFloats(std::span<const float> samples, std::span<const int> order,
                             std::vector<uint8_t>& out) {
    const std::size_t channels = order.size();
    // An empty order would divide by zero. Samples short of a whole frame are left out: 7 samples
    // in stereo give 3 frames.
    const std::size_t frames = channels == 0 ? 0 : samples.size() / channels;
    const std::size_t start = out.size();
    out.resize(start + frames * channels * sizeof(float));
    uint8_t* at = out.data() + start;
    for (std::size_t i = 0; i < frames; ++i) {
        for (const int c : order) {
            at = PutFloat(samples[i * channels + static_cast<std::size_t>(c)], at);
        }
    }
}

} // namespace sonabrix

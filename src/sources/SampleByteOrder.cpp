/*
 * Swaps bytes within each sample where it lies, so a second call with the same width restores the
 * original order.
 */
#include "sources/SampleByteOrder.h"

#include <algorithm>
#include <utility>

namespace sonabrix {

void ReverseSamples(std::span<uint8_t> bytes, std::size_t width) {
    // Ten bytes of width 4 give 8, leaving the cut sample alone; testing the width first keeps 0
    // out of the modulo.
    const std::size_t whole = width < 2 ? 0 : bytes.size() - bytes.size() % width;
    // The common widths unrolled, as this runs over every byte of the audio.
    if (width == 2) {
        for (std::size_t i = 0; i < whole; i += 2) {
            std::swap(bytes[i], bytes[i + 1]);
        }
    } else if (width == 3) {
        for (std::size_t i = 0; i < whole; i += 3) {
            std::swap(bytes[i], bytes[i + 2]);
        }
    } else {
        for (std::size_t i = 0; i < whole; i += width) {
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i + width));
        }
    }
}

} // namespace sonabrix

/*
 * Cuts a stream of PCM blocks to a range, counting in bytes. Take uses up the skip first, then
 * hands on bytes until the length is reached; Passed and Percent read the same running count.
 */
#include "control/RunWindow.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {

namespace {

// frames x bytes, at most what a position holds.
int64_t Bytes(int64_t frames, int64_t frameBytes) {
    // Negative frames count as 0 and a frame has at least 1 byte.
    return SaturateCast<int64_t>(
        SaturatingMul(static_cast<uint64_t>(std::max<int64_t>(frames, 0)),
                      static_cast<uint64_t>(std::max<int64_t>(frameBytes, 1))));
}

} // namespace

RunWindow::RunWindow(int64_t skipFrames, int64_t lengthFrames, int64_t frameBytes)
    : skip_(Bytes(skipFrames, frameBytes)), length_(Bytes(lengthFrames, frameBytes)) {}

// Returns a view into the block, not a copy. With 100 to skip and 120 to keep, a 256-byte block
// yields bytes 100 to 219, the next block nothing.
std::span<const uint8_t> RunWindow::Take(std::span<const uint8_t> block) {
    const auto size = static_cast<int64_t>(block.size());
    const int64_t dropped = std::min(skip_, size);
    skip_ -= dropped;
    int64_t kept = size - dropped;
    if (length_ > 0) {
        kept = std::min(kept, length_ - handed_);
    }
    handed_ += kept;
    return block.subspan(static_cast<std::size_t>(dropped), static_cast<std::size_t>(kept));
}

std::optional<int32_t> RunWindow::Percent() const {
    if (length_ == 0) {
        return std::nullopt;
    }
    // Rounded down: 100 only once the whole length is handed on.
    return SaturateCast<int32_t>(
        static_cast<int64_t>(static_cast<double>(handed_) / static_cast<double>(length_) * 100.0));
}

} // namespace sonabrix

/*
 * Keeps unread bytes as the range from from_ to to_ in a fixed buffer: Hold starts a new range at
 * 0, replacing any unread rest, and HandOut moves from_ towards to_.
 */
#include "codecs/mp3/Mp3HeldOutput.h"

#include <algorithm>

namespace sonabrix {

void Mp3HeldOutput::Hold(std::size_t bytes) {
    from_ = 0;
    to_ = std::min(bytes, bytes_.size());
}

void Mp3HeldOutput::Hold(std::span<const uint8_t> bytes) {
    Hold(bytes.size());
    std::copy_n(bytes.begin(), to_, bytes_.begin());
}

std::size_t Mp3HeldOutput::HandOut(std::span<uint8_t> dst) {
    const std::size_t n = std::min(dst.size(), to_ - from_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from_), n, dst.begin());
    from_ += n;
    return n;
}

} // namespace sonabrix

/*
 * Passes bytes through one fixed block by advancing two offsets: consuming raises from_,
 * committing raises to_. Emptying the queue resets both. Counts beyond what is queued or free are
 * clamped.
 */
#include "platform/ByteQueue.h"

#include <algorithm>

namespace sonabrix {

void ByteQueue::Consume(std::size_t bytes) {
    from_ += std::min(bytes, Size());
    if (from_ == to_) {
        // An empty queue starts at the front again: the whole storage is room, with no move.
        Clear();
    }
}

std::size_t ByteQueue::Read(std::span<uint8_t> dst) {
    const auto front = Front().first(std::min(dst.size(), Size()));
    std::ranges::copy(front, dst.begin());
    Consume(front.size());
    return front.size();
}

std::span<uint8_t> ByteQueue::Space(std::size_t least) {
    const auto storage = storage_.span();
    // With capacity 10, from_ 4 and to_ 8, asking for 3 finds 2 free, so 4 bytes move down and 6
    // become free.
    if (from_ > 0 && storage.size() - to_ < least) {
        // The ranges may overlap; a forward copy is right because the destination starts first.
        std::copy(storage.begin() + static_cast<std::ptrdiff_t>(from_),
                  storage.begin() + static_cast<std::ptrdiff_t>(to_), storage.begin());
        to_ -= from_;
        from_ = 0;
    }
    return storage.subspan(to_);
}

void ByteQueue::Commit(std::size_t bytes) {
    to_ += std::min(bytes, Capacity() - to_);
}

std::size_t ByteQueue::Write(std::span<const uint8_t> bytes) {
    const auto space = Space(bytes.size());
    const std::size_t n = std::min(bytes.size(), space.size());
    std::copy_n(bytes.begin(), n, space.begin());
    Commit(n);
    return n;
}

} // namespace sonabrix

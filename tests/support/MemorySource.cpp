/*
 * Serves a vector of bytes front to back in capped pieces.
 */
#include "MemorySource.h"

#include <algorithm>

namespace sonabrix::test {

SourceStatus MemorySource::Read(std::span<uint8_t> destination, int32_t& delivered) {
    ++reads;
    const std::size_t n = std::min({destination.size(), data_.size() - at_, maxPerRead});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at_), n, destination.begin());
    at_ += n;
    delivered = static_cast<int32_t>(n);
    const bool atEnd = at_ == data_.size();
    // With endWithLastData false, a read that takes the last bytes still gives Ok; the next one
    // delivers 0 and gives End.
    return atEnd && (endWithLastData || n == 0) ? SourceStatus::End : SourceStatus::Ok;
}

} // namespace sonabrix::test

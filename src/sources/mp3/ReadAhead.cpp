/*
 * Serves small reads from one buffer and keeps the caller's position apart from the file's own.
 * While start_ is known, the file stands at start_ + held_ and the caller at start_ + at_. Read
 * refills once at_ reaches held_; Seek only moves at_ when the target lies in the buffered range,
 * and otherwise calls Forget before it moves the file.
 */
#include "sources/mp3/ReadAhead.h"

#include <algorithm>

namespace sonabrix {

ReadAhead::ReadAhead(FileRef& file) : file_(file), buffer_(kBufferBytes) {}

int64_t ReadAhead::Read(std::span<uint8_t> into) {
    std::size_t copied = 0;
    while (copied < into.size()) {
        if (at_ == held_) {
            // A request as large as the buffer goes to the file directly.
            const auto rest = into.subspan(copied);
            const bool direct = rest.size() >= buffer_.size();
            const int64_t position =
                start_ < 0 ? FilePos(file_) : start_ + static_cast<int64_t>(held_);
            const int32_t got = FileRead(file_, direct ? rest : std::span(buffer_));
            if (got < 0) {
                Forget();
                return copied > 0 ? static_cast<int64_t>(copied) : -1;
            }
            if (direct) {
                start_ = position < 0 ? -1 : position + got;
                at_ = held_ = 0;
                // A direct read ends the call even when it is short. The buffer is left empty,
                // with start_ at the file's new position.
                return static_cast<int64_t>(copied) + got;
            }
            start_ = position;
            at_ = 0;
            held_ = static_cast<std::size_t>(got);
            if (got == 0) {
                break;
            }
        }
        const std::size_t n = std::min(held_ - at_, into.size() - copied);
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(at_), n,
                    into.begin() + static_cast<std::ptrdiff_t>(copied));
        at_ += n;
        copied += n;
    }
    return static_cast<int64_t>(copied);
}

int64_t ReadAhead::Seek(int64_t distance, uint32_t method) {
    const int64_t here = start_ < 0 ? FilePos(file_) : start_ + static_cast<int64_t>(at_);
    if (method == platform::FILE_CURRENT) {
        if (here < 0) {
            return -1;
        }
        // The distance counts from the caller's position, not the file's: with start_ 1000 and at_
        // 200, a distance of 50 gives 1250, and at_ becomes 250.
        distance += here;
        method = platform::FILE_BEGIN;
    }
    if (method == platform::FILE_BEGIN && start_ >= 0 && distance >= start_ &&
        distance <= start_ + static_cast<int64_t>(held_)) {
        at_ = static_cast<std::size_t>(distance - start_);
        return distance;
    }
    Forget();
    return FileSeek(file_, distance, method);
}

void ReadAhead::Forget() {
    if (start_ >= 0 && at_ != held_) {
        // The file's own position is past what was handed out: back to it.
        FileSeek(file_, start_ + static_cast<int64_t>(at_), platform::FILE_BEGIN);
    }
    start_ = -1;
    at_ = held_ = 0;
}

} // namespace sonabrix

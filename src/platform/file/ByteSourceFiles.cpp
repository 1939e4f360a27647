/*
 * Gives out read-only handles over one byte source, which has a single position, at_, while
 * positions_ keeps one for each handle. Seek records where a handle should be, and Read first
 * brings the source there through MoveTo, then stores where it ended. Handles share the source and
 * the fault state without a lock, so calls on one object must not overlap.
 */
#include "platform/file/ByteSourceFiles.h"

#include <limits>

namespace sonabrix::platform {

FileHandle ByteSourceFiles::Open(const std::string& /*name*/, uint32_t access, uint32_t /*share*/,
                                 uint32_t disposition) {
    // Refusing the largest handle value keeps next_++ from overflowing.
    if ((access & GENERIC_WRITE) != 0 || disposition != OPEN_EXISTING ||
        next_ == std::numeric_limits<FileHandle>::max()) {
        fault_ = FileFault::ReadOnly;
        return kInvalidFileHandle;
    }
    positions_[next_] = 0;
    return next_++;
}

bool ByteSourceFiles::MoveTo(int64_t position) {
    // Consecutive reads through one handle skip the seek; two handles reading in turn seek each
    // time.
    if (at_ != position) {
        at_ = bytes_->Seek(position, 0);
    }
    return at_ == position;
}

int32_t ByteSourceFiles::Read(FileHandle h, std::span<uint8_t> buffer) {
    const auto handle = positions_.find(h);
    if (handle == positions_.end() || !MoveTo(handle->second)) {
        fault_ = FileFault::Other;
        failed_ = true;
        return -1;
    }
    buffer =
        buffer.first(std::min<std::size_t>(buffer.size(), std::numeric_limits<int32_t>::max()));
    // A file's read is short only at its end; a stream's may be short anywhere.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const int64_t got = bytes_->Read(buffer.subspan(filled));
        // Setting at_ to -1 makes the next read seek again. The handle's position is untouched, so
        // a retry starts at the same offset.
        if (got < 0 || static_cast<uint64_t>(got) > buffer.size() - filled) {
            at_ = -1;
            fault_ = FileFault::Other;
            failed_ = true;
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        at_ += got;
    }
    // If 10 bytes are asked for and the source gives 4, 3, then 0, the handle advances by 7.
    handle->second = at_;
    return static_cast<int32_t>(filled);
}

int32_t ByteSourceFiles::Write(FileHandle /*h*/, std::span<const uint8_t> /*buffer*/) {
    fault_ = FileFault::ReadOnly;
    return -1;
}

int64_t ByteSourceFiles::Seek(FileHandle h, int64_t distance, uint32_t method) {
    const auto handle = positions_.find(h);
    if (handle == positions_.end()) {
        fault_ = FileFault::Other;
        return -1;
    }
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = handle->second;
    } else if (method == FILE_END) {
        // This moves the source itself, but other handles are unaffected because their next read
        // compares at_ with their own position.
        at_ = bytes_->Seek(0, 2);
        base = at_;
    } else if (method != FILE_BEGIN) {
        base = -1;
    }
    int64_t target = 0;
    // From position 100, a distance of -101 is refused and the handle stays at 100.
    if (base < 0 || __builtin_add_overflow(base, distance, &target) || target < 0) {
        fault_ = FileFault::Other;
        return -1;
    }
    handle->second = target;
    return target;
}

FileFacts ByteSourceFiles::Facts(const std::string& /*name*/) {
    FileFacts facts;
    facts.kind = FileKind::Regular;
    facts.links = 1;
    return facts;
}

} // namespace sonabrix::platform

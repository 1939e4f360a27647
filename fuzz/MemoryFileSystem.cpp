/*
 * Serves a single read-only file from a private copy of the given bytes. Each successful open adds
 * a handle with its own position to a map, which reads and seeks then move and closing removes.
 * Calls on a handle that is not in the map fail with -1, except closing, which ignores it.
 */
#include "MemoryFileSystem.h"

#include <algorithm>
#include <limits>

namespace sonabrix::fuzz {
namespace {
// Keeps positions and read counts within int32_t, which Read returns.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
}

MemoryFileSystem::MemoryFileSystem(std::string name, std::span<const uint8_t> bytes)
    : name_(std::move(name)), bytes_(bytes.begin(), bytes.end()) {}

platform::FileHandle MemoryFileSystem::Open(const std::string& name, uint32_t access,
                                            uint32_t /*share*/, uint32_t disposition) {
    if (name != name_ || disposition != platform::OPEN_EXISTING ||
        access != platform::GENERIC_READ) {
        return platform::kInvalidFileHandle;
    }
    const platform::FileHandle h = next_++;
    positions_[h] = 0;
    return h;
}

int32_t MemoryFileSystem::Read(platform::FileHandle h, std::span<uint8_t> buffer) {
    const auto it = positions_.find(h);
    if (it == positions_.end()) {
        return -1;
    }
    const auto size = static_cast<int64_t>(bytes_.size());
    // The position may lie past the end, so the remainder is clamped to 0. Of 100 bytes, a 64-byte
    // read at 90 gives 10, and one at 120 gives 0, which marks the end rather than an error.
    const int64_t n = std::min({static_cast<int64_t>(buffer.size()),
                                std::max<int64_t>(0, size - it->second), kMaxPosition});
    if (n > 0) {
        std::copy_n(bytes_.begin() + it->second, n, buffer.begin());
        it->second += n;
    }
    return static_cast<int32_t>(n);
}

int32_t MemoryFileSystem::Write(platform::FileHandle /*h*/, std::span<const uint8_t> /*buffer*/) {
    return -1;
}

int64_t MemoryFileSystem::Seek(platform::FileHandle h, int64_t distance, uint32_t method) {
    const auto it = positions_.find(h);
    if (it == positions_.end()) {
        return -1;
    }
    int64_t base = 0;
    if (method == platform::FILE_CURRENT) {
        base = it->second;
    } else if (method == platform::FILE_END) {
        base = static_cast<int64_t>(bytes_.size());
    } else if (method != platform::FILE_BEGIN) {
        return -1;
    }
    int64_t target = 0;
    // The addition is checked for overflow before the range test can rely on target. A target
    // beyond the file's size is accepted, and a refused seek leaves the position as it was.
    if (__builtin_add_overflow(base, distance, &target) || target < 0 || target > kMaxPosition) {
        return -1;
    }
    it->second = target;
    return target;
}

void MemoryFileSystem::Close(platform::FileHandle h) {
    positions_.erase(h);
}

platform::FileFacts MemoryFileSystem::Facts(const std::string& name) {
    platform::FileFacts facts;
    // Any other name gets the default facts.
    if (name == name_) {
        facts.kind = platform::FileKind::Regular;
        facts.inode = 1;
        facts.permissions = 0444;
    }
    return facts;
}

} // namespace sonabrix::fuzz

/*
 * Serves file calls from a map of names to short heads and lengths, and passes reads of names it
 * does not hold to the disk. Open decides which side a handle belongs to: disk handles go into
 * diskHandles_, held ones into handles_ with a name and a position. Read, Seek and Close look in
 * diskHandles_ first; the other handle calls know held files only. Held files are found by name at
 * each call, so a handle follows whatever file bears its name at that moment.
 */
#include "SparseFileSystem.h"

#include <algorithm>
#include <limits>

namespace sonabrix::test {
namespace {
// The largest count one Read or Write may report, as both return int32_t; positions are 64-bit and
// may pass it.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
}

// Replaces a file already held under the name, with a new inode. Handles open on that name see the
// new file but keep their positions.
void SparseFileSystem::Put(const std::string& name, std::span<const uint8_t> bytes,
                           std::optional<int64_t> length) {
    File& file = files_[name] = NewFile();
    const auto kept = std::min<std::size_t>(bytes.size(), kKeptBytes);
    file.head.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    file.length = length.value_or(static_cast<int64_t>(bytes.size()));
}

// Answers for held files alone; a file on the disk gives none.
std::optional<int64_t> SparseFileSystem::Length(const std::string& name) const {
    const auto it = files_.find(name);
    return it == files_.end() ? std::nullopt : std::optional(it->second.length);
}

std::vector<uint8_t> SparseFileSystem::Head(const std::string& name) const {
    const auto it = files_.find(name);
    if (it == files_.end()) {
        return {};
    }
    std::vector<uint8_t> head = it->second.head;
    // The stored head may be shorter than the file, so it is filled up with zeros: 44 bytes put
    // with a length of 1000 come back as 1000 bytes, the last 956 zero. A length below the stored
    // bytes cuts them.
    head.resize(static_cast<std::size_t>(std::min(it->second.length, kKeptBytes)));
    return head;
}

std::vector<std::string> SparseFileSystem::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : files_) {
        names.push_back(name);
    }
    return names;
}

platform::FileHandle SparseFileSystem::Open(const std::string& name, uint32_t access,
                                            uint32_t share, uint32_t disposition) {
    const bool exists = files_.contains(name);
    // Only a plain read of an existing file may reach the disk. Asking for any other access to a
    // name not held ends in NotFound below, so the disk is never opened for writing.
    if (disposition == platform::OPEN_EXISTING && !exists && access == platform::GENERIC_READ) {
        // With no fault of its own recorded, LastFault passes on the disk's answer to this open.
        fault_.reset();
        const platform::FileHandle h =
            platform::PosixFileSystem().Open(name, access, share, disposition);
        if (h != platform::kInvalidFileHandle) {
            diskHandles_.insert(h);
        }
        return h;
    }
    if (disposition == platform::OPEN_EXISTING && !exists) {
        return Fail(platform::kInvalidFileHandle, platform::FileFault::NotFound);
    }
    if (disposition == platform::CREATE_NEW && exists) {
        return Fail(platform::kInvalidFileHandle, platform::FileFault::Exists);
    }
    // Creating over a held name starts an empty file with a new inode, as a truncated file must
    // not show its old head.
    if (disposition != platform::OPEN_EXISTING) {
        files_[name] = NewFile();
    }
    const platform::FileHandle h = next_++;
    handles_[h] = Handle{name, 0};
    return h;
}

SparseFileSystem::File SparseFileSystem::NewFile() {
    File file;
    file.inode = nextInode_++;
    return file;
}

// Goes from handle to name to file. After a Rename or Remove the old name finds nothing, so
// handles opened under it get nullptr and their calls fail with Other.
SparseFileSystem::File* SparseFileSystem::FileOf(platform::FileHandle h) {
    const auto it = handles_.find(h);
    if (it == handles_.end()) {
        return nullptr;
    }
    const auto file = files_.find(it->second.name);
    return file == files_.end() ? nullptr : &file->second;
}

int32_t SparseFileSystem::Read(platform::FileHandle h, std::span<uint8_t> buffer) {
    if (diskHandles_.contains(h)) {
        fault_.reset();
        return platform::PosixFileSystem().Read(h, buffer);
    }
    File* file = FileOf(h);
    if (file == nullptr) {
        return Fail(-1, platform::FileFault::Other);
    }
    int64_t& position = handles_[h].position;
    // A position at or past the end gives 0, the end of the file. With length 70000, position
    // 65000 and a buffer of 10000, n is 5000: 536 bytes can come from the head, the other 4464 are
    // zeros.
    const int64_t n = std::clamp<int64_t>(
        file->length - position, 0, std::min(static_cast<int64_t>(buffer.size()), kMaxPosition));
    for (int64_t i = 0; i < n; ++i) {
        const int64_t at = position + i;
        buffer[static_cast<std::size_t>(i)] = at < static_cast<int64_t>(file->head.size())
                                                  ? file->head[static_cast<std::size_t>(at)]
                                                  : 0;
    }
    position += n;
    return static_cast<int32_t>(n);
}

int32_t SparseFileSystem::Write(platform::FileHandle h, std::span<const uint8_t> buffer) {
    File* file = FileOf(h);
    if (file == nullptr) {
        return Fail(-1, platform::FileFault::Other);
    }
    int64_t& position = handles_[h].position;
    int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), kMaxPosition);
    // With capacity 100 and position 90, a write of 20 stores 10 and returns 10 with NoSpace
    // recorded; the next one, at 100, returns -1.
    if (capacity) {
        if (position >= *capacity) {
            return Fail(-1, platform::FileFault::NoSpace);
        }
        if (*capacity - position < n) {
            // The device refused the rest, as a full disk says after a short write.
            fault_ = platform::FileFault::NoSpace;
            n = *capacity - position;
        }
    }
    // Only the part below kKeptBytes is stored: 10 bytes written at 65530 keep 6, while the length
    // still reaches 65540. The resize also fills with zeros any gap a seek left before the
    // position.
    if (position < kKeptBytes) {
        const int64_t end = std::min(position + n, kKeptBytes);
        if (static_cast<int64_t>(file->head.size()) < end) {
            file->head.resize(static_cast<std::size_t>(end));
        }
        std::copy_n(buffer.begin(), end - position, file->head.begin() + position);
    }
    position += n;
    file->length = std::max(file->length, position);
    return static_cast<int32_t>(n);
}

int64_t SparseFileSystem::Seek(platform::FileHandle h, int64_t distance, uint32_t method) {
    if (diskHandles_.contains(h)) {
        fault_.reset();
        return platform::PosixFileSystem().Seek(h, distance, method);
    }
    File* file = FileOf(h);
    if (file == nullptr) {
        return Fail(-1, platform::FileFault::Other);
    }
    int64_t& position = handles_[h].position;
    int64_t base = 0;
    if (method == platform::FILE_CURRENT) {
        base = position;
    } else if (method == platform::FILE_END) {
        base = file->length;
    } else if (method != platform::FILE_BEGIN) {
        return Fail(-1, platform::FileFault::Other);
    }
    // A target past the end is allowed and leaves the length alone until a write. An overflow or a
    // negative target fails before position changes.
    int64_t target = 0;
    if (__builtin_add_overflow(base, distance, &target) || target < 0) {
        return Fail(-1, platform::FileFault::Other);
    }
    position = target;
    return target;
}

void SparseFileSystem::Close(platform::FileHandle h) {
    if (diskHandles_.erase(h) == 1) {
        platform::PosixFileSystem().Close(h);
    }
    handles_.erase(h);
}

bool SparseFileSystem::Flush(platform::FileHandle h) {
    // There is nothing to store, so this only checks that the handle still leads to a held file.
    return FileOf(h) != nullptr || Fail(false, platform::FileFault::Other);
}

bool SparseFileSystem::SetPermissions(platform::FileHandle h, uint32_t permissions) {
    File* file = FileOf(h);
    if (file == nullptr) {
        return Fail(false, platform::FileFault::Other);
    }
    // Keeps the mode bits and drops the file type: 0100644 becomes 0644.
    file->permissions = permissions & 07777;
    return true;
}

platform::FileFacts SparseFileSystem::Facts(const std::string& name) {
    const auto it = files_.find(name);
    if (it == files_.end()) {
        fault_.reset();
        return platform::PosixFileSystem().Facts(name);
    }
    platform::FileFacts facts;
    facts.kind = platform::FileKind::Regular;
    facts.inode = it->second.inode;
    facts.permissions = it->second.permissions;
    facts.writable = true;
    return facts;
}

bool SparseFileSystem::Rename(const std::string& from, const std::string& to) {
    // Moving the map node keeps the head, length and inode under the new name. The source is taken
    // out first, so a missing one fails before `to` is erased.
    auto node = files_.extract(from);
    if (node.empty()) {
        return Fail(false, platform::FileFault::NotFound);
    }
    files_.erase(to);
    node.key() = to;
    files_.insert(std::move(node));
    return true;
}

bool SparseFileSystem::Remove(const std::string& name) {
    return files_.erase(name) == 1 || Fail(false, platform::FileFault::NotFound);
}

bool SparseFileSystem::FlushFolder(const std::string& /*folder*/) {
    return true;
}

platform::FileFault SparseFileSystem::LastFault() const {
    return fault_.value_or(platform::PosixFileSystem().LastFault());
}

} // namespace sonabrix::test

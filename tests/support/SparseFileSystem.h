// Files held in memory that keep only their first kKeptBytes bytes and their length, as a sparse
// file would: a writer can produce files of many gigabytes at no cost in disk or memory, and the
// headers it wrote stay to be read. Every file created lives here; a name not held is looked up
// and opened for reading on the disk, so a run can read its source from there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/file/FileSystem.h"

namespace sonabrix::test {

class SparseFileSystem final : public platform::FileSystem {
public:
    static constexpr int64_t kKeptBytes = 65536;

    // Writes may take a file to this many bytes and no further: the write that would pass it
    // stores what fits, later ones fail (-1) with NoSpace.
    std::optional<int64_t> capacity;

    // Makes `name` a file of `length` bytes (bytes.size() when not given) that begins with
    // `bytes`, of which it keeps kKeptBytes; the rest reads as zeros.
    void Put(const std::string& name, std::span<const uint8_t> bytes,
             std::optional<int64_t> length = std::nullopt);
    // The length of the file named; none when there is no such file.
    std::optional<int64_t> Length(const std::string& name) const;
    // The bytes kept of the file named: its first kKeptBytes, or all of a shorter one.
    std::vector<uint8_t> Head(const std::string& name) const;
    // The names of the files held, in order.
    std::vector<std::string> Names() const;

    platform::FileHandle Open(const std::string& name, uint32_t access, uint32_t share,
                              uint32_t disposition) override;
    // Bytes past those kept read as zeros.
    int32_t Read(platform::FileHandle h, std::span<uint8_t> buffer) override;
    int32_t Write(platform::FileHandle h, std::span<const uint8_t> buffer) override;
    int64_t Seek(platform::FileHandle h, int64_t distance, uint32_t method) override;
    void Close(platform::FileHandle h) override;
    bool Flush(platform::FileHandle h) override;
    bool SetPermissions(platform::FileHandle h, uint32_t permissions) override;
    // Regular for a file held (with its permissions); for another name, what the disk says.
    platform::FileFacts Facts(const std::string& name) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& name) override;
    bool FlushFolder(const std::string& folder) override;
    platform::FileFault LastFault() const override;

private:
    struct File {
        std::vector<uint8_t> head; // the bytes below kKeptBytes written so far
        int64_t length = 0;
        uint32_t permissions = 0644;
        uint64_t inode = 0; // tells two names of the file system apart
    };
    struct Handle {
        std::string name;
        int64_t position = 0;
    };
    // Records the fault for LastFault; returns `result`.
    template <typename T> T Fail(T result, platform::FileFault fault) {
        fault_ = fault;
        return result;
    }
    // An empty file with an inode of its own.
    File NewFile();
    // The file an open handle names; nullptr for a handle not open.
    File* FileOf(platform::FileHandle h);

    std::map<std::string, File> files_;
    std::map<platform::FileHandle, Handle> handles_;
    std::set<platform::FileHandle> diskHandles_;
    platform::FileHandle next_ = 1 << 20; // above the disk's descriptors
    uint64_t nextInode_ = 1;
    std::optional<platform::FileFault> fault_; // none: the disk's, after a call it answered
};

} // namespace sonabrix::test

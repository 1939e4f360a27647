// One read-only file held in memory, reached by its name through the file layer: the fuzz
// targets hand their input to the readers without touching the disk.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/file/FileSystem.h"

namespace sonabrix::fuzz {

class MemoryFileSystem final : public platform::FileSystem {
public:
    MemoryFileSystem(std::string name, std::span<const uint8_t> bytes);

    platform::FileHandle Open(const std::string& name, uint32_t access, uint32_t share,
                              uint32_t disposition) override;
    int32_t Read(platform::FileHandle h, std::span<uint8_t> buffer) override;
    int32_t Write(platform::FileHandle h, std::span<const uint8_t> buffer) override;
    int64_t Seek(platform::FileHandle h, int64_t distance, uint32_t method) override;
    void Close(platform::FileHandle h) override;
    // Nothing here is ever written, renamed or removed.
    bool Flush(platform::FileHandle /*h*/) override { return false; }
    bool SetPermissions(platform::FileHandle /*h*/, uint32_t /*permissions*/) override {
        return false;
    }
    platform::FileFacts Facts(const std::string& name) override;
    bool Rename(const std::string& /*from*/, const std::string& /*to*/) override { return false; }
    bool Remove(const std::string& /*name*/) override { return false; }
    bool FlushFolder(const std::string& /*folder*/) override { return false; }
    platform::FileFault LastFault() const override { return platform::FileFault::Denied; }

    // Handles opened and not closed yet: a reader that forgets one leaks a descriptor.
    std::size_t OpenHandles() const { return positions_.size(); }

private:
    std::string name_;
    std::vector<uint8_t> bytes_;
    std::map<platform::FileHandle, int64_t> positions_;
    platform::FileHandle next_ = 3;
};

} // namespace sonabrix::fuzz

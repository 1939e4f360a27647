// A file layer whose one file is a host's ByteSource: every name opens it, for reading only, each
// handle at a position of its own, so that a source reads the bytes as it reads a file on disk.
#pragma once

#include <map>
#include <memory>

#include <sonabrix/ByteSource.h>

#include "platform/file/FileSystem.h"

namespace sonabrix::platform {

class ByteSourceFiles final : public FileSystem {
public:
    explicit ByteSourceFiles(std::unique_ptr<ByteSource> bytes) : bytes_(std::move(bytes)) {}

    FileHandle Open(const std::string& name, uint32_t access, uint32_t share,
                    uint32_t disposition) override;
    int32_t Read(FileHandle h, std::span<uint8_t> buffer) override;
    int32_t Write(FileHandle h, std::span<const uint8_t> buffer) override;
    int64_t Seek(FileHandle h, int64_t distance, uint32_t method) override;
    void Close(FileHandle h) override { positions_.erase(h); }
    bool Flush(FileHandle /*h*/) override { return false; }
    bool SetPermissions(FileHandle /*h*/, uint32_t /*permissions*/) override { return false; }
    FileFacts Facts(const std::string& name) override;
    bool Rename(const std::string& /*from*/, const std::string& /*to*/) override { return false; }
    bool Remove(const std::string& /*name*/) override { return false; }
    bool FlushFolder(const std::string& /*folder*/) override { return false; }
    FileFault LastFault() const override { return fault_; }
    // Whether a read or a move of the source has failed since the last Reset.
    bool Failed() const { return failed_; }
    void Reset() { failed_ = false; }

private:
    // Moves the source to `position` unless it is there already.
    bool MoveTo(int64_t position);

    std::unique_ptr<ByteSource> bytes_;
    std::map<FileHandle, int64_t> positions_;
    FileHandle next_ = 0;
    int64_t at_ = -1; // where the source is; -1 until first moved
    FileFault fault_ = FileFault::None;
    bool failed_ = false;
};

} // namespace sonabrix::platform

// A file reference and the calls every reader and writer makes on it. A FileRef owns its
// handle: it is open while the handle is not -1 and is closed when it goes out of scope.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/file/FileSystem.h"

namespace sonabrix {

using platform::CREATE_ALWAYS;
using platform::CREATE_NEW;
using platform::FILE_SHARE_READ;
using platform::FILE_SHARE_WRITE;
using platform::GENERIC_READ;
using platform::GENERIC_WRITE;
using platform::OPEN_EXISTING;

class FileRef {
public:
    FileRef() = default;
    FileRef(FileRef&& other) noexcept;
    FileRef& operator=(FileRef&& other) noexcept;
    FileRef(const FileRef&) = delete;
    FileRef& operator=(const FileRef&) = delete;
    ~FileRef();

    int32_t handle() const { return handle_; }
    const std::string& name() const { return name_; }
    bool IsOpen() const { return handle_ != platform::kInvalidFileHandle; }

private:
    friend FileRef OpenFileHandle(const std::string&, uint32_t, uint32_t, uint32_t);
    friend FileRef CreatePrivateFile(const std::string&, const std::string&, uint32_t,
                                     std::string&);
    friend bool FileLink(FileRef&, const std::string&);
    friend bool FileCopyAttributes(FileRef&, const std::string&);
    friend void CloseFileHandle(FileRef&);
    friend int32_t FileRead(FileRef&, std::span<uint8_t>);
    friend int32_t FileWrite(FileRef&, std::span<const uint8_t>);
    friend int64_t FileSeek(FileRef&, int64_t, uint32_t);
    friend bool FileFlush(FileRef&);
    friend bool FileSetPermissions(FileRef&, uint32_t);
    friend platform::FileFault FileLastFault(const FileRef&);
    friend platform::CopyResult FileCopyFrom(FileRef&, const FileRef&, int64_t, int64_t);

    platform::FileHandle handle_ = platform::kInvalidFileHandle;
    std::string name_;
    platform::FileSystem* fs_ = nullptr; // the layer that opened the handle closes it
};

// True when the file can be opened for reading right now. Kept as one of the file utilities
// hosts may call; the library itself opens a file and reads its header in one pass.
bool FileExists(const std::string& name);

// The reference holds the new handle, or -1 on failure; the name is kept in both cases.
FileRef OpenFileHandle(const std::string& name, uint32_t desiredAccess, uint32_t shareMode,
                       uint32_t creationDisposition);

// A new file no other user can open while it is written (FileSystem::CreatePrivate): `name`
// comes back empty while it has none. The reference's own name stays empty.
FileRef CreatePrivateFile(const std::string& folder, const std::string& stem, uint32_t permissions,
                          std::string& name);

// Gives the open file a new name beside any it has; false when the name is taken (Exists) or
// the layer cannot.
bool FileLink(FileRef& file, const std::string& name);

// Gives the open file the owner, group and extended attributes of the file `from` names, as far
// as the process may (FileSystem::CopyAttributes).
bool FileCopyAttributes(FileRef& file, const std::string& from);

// Closes an open reference; the handle becomes -1 and the name empty.
void CloseFileHandle(FileRef& file);

// Bytes read (fewer at the end of the file); 0 on a closed reference; -1 on failure.
int32_t FileRead(FileRef& file, std::span<uint8_t> destination);

// Bytes written; 0 on a closed reference; -1 on failure.
int32_t FileWrite(FileRef& file, std::span<const uint8_t> source);

// Moves from the start (0), the current position (1) or the end (2); the new position from the
// start, or -1 when the move failed or the reference is closed. Positions are 64-bit.
//   distance: bytes from the base `method` names, negative to move back.
int64_t FileSeek(FileRef& file, int64_t distance, uint32_t method);

// The current position; -1 as for FileSeek.
int64_t FilePos(FileRef& file);

// Makes what was written durable; false on a closed reference or when the device refused.
bool FileFlush(FileRef& file);

// Sets the permission bits; false on a closed reference or failure.
bool FileSetPermissions(FileRef& file, uint32_t permissions);

// Copies up to `bytes` of `from` from `offset` on to the position of `to` (see
// FileSystem::CopyFrom); nothing when either reference is closed. Both were opened through the
// same layer.
platform::CopyResult FileCopyFrom(FileRef& to, const FileRef& from, int64_t offset, int64_t bytes);

// A stretch of an open file: `bytes` from `offset` on.
struct FileRange {
    const FileRef* file = nullptr;
    int64_t offset = 0;
    int64_t bytes = 0;
};

// Why the last failing call through the reference's layer failed (the active layer's, for a
// reference that never opened).
platform::FileFault FileLastFault(const FileRef& file);

} // namespace sonabrix

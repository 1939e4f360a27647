// Handle-based file access: open with an access mask, share mode and creation disposition, then
// read, write, seek with 32-bit positions and close. The active implementation is POSIX; tests
// swap in their own for a scope to reproduce failures a real disk rarely gives.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sonabrix::platform {

using FileHandle = int32_t;
inline constexpr FileHandle kInvalidFileHandle = -1;

inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // kInvalidFileHandle on failure. OPEN_EXISTING needs the file; CREATE_ALWAYS creates or
    // truncates it. Directories never open.
    virtual FileHandle Open(const std::string& name, uint32_t access, uint32_t share,
                            uint32_t disposition) = 0;
    // Bytes transferred; fewer than asked on a read only at the end of the file; -1 on failure.
    virtual int32_t Read(FileHandle h, std::span<uint8_t> buffer) = 0;
    // Bytes written; fewer than asked only when the device refused the rest; -1 on failure.
    virtual int32_t Write(FileHandle h, std::span<const uint8_t> buffer) = 0;
    // New position from the start; -1 when the target is negative, past 2 GiB or unreachable.
    virtual int32_t Seek(FileHandle h, int32_t distance, uint32_t method) = 0;
    virtual void Close(FileHandle h) = 0;
};

// The implementation over the operating system's file descriptors.
FileSystem& PosixFileSystem();

// The file system in force on this thread.
FileSystem& ActiveFileSystem();

// Replaces the file system of the current thread until the scope ends.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

} // namespace sonabrix::platform

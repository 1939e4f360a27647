// Handle-based file access: open with an access mask, share mode and creation disposition, then
// read, write, seek with 64-bit positions, flush and close; and the calls on names that replacing
// a file takes: facts, rename, remove, flushing a folder. The active implementation is POSIX;
// tests swap in their own for a scope to reproduce failures a real disk rarely gives.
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
inline constexpr uint32_t CREATE_NEW = 1; // fails when the name exists
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;

// Why the last failing call of a thread failed, in the terms a caller can act on.
enum class FileFault : uint8_t {
    None,
    NotFound,    // the name, or a folder on its way, does not exist
    Denied,      // no permission
    ReadOnly,    // a read-only file system
    NameTooLong, // the name or one of its parts
    NoSpace,     // the device or the quota is full
    TooLarge,    // past the process's file size limit or the file system's
    Exists,      // CREATE_NEW on a name already taken
    LinkLoop,    // symbolic links that lead back to themselves, or too many of them
    Other,
};

enum class FileKind : uint8_t { Missing, Regular, Folder, Other };

// What a name stands for, through symbolic links.
struct FileFacts {
    FileKind kind = FileKind::Missing;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t permissions = 0; // the mode's permission bits (07777)
    uint32_t owner = 0;
    uint32_t group = 0;
    uint64_t links = 0;    // names the file has (hard links)
    bool writable = false; // this process may write it; for a folder, create names in it
};

// What CopyFrom moved: `copied` bytes reached the destination; `failed` when a call failed
// (LastFault says why) rather than the source ending.
struct CopyResult {
    int64_t copied = 0;
    bool failed = false;
};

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
    // New position from the start; -1 when the target is negative, does not fit in 63 bits or
    // is unreachable. Positions past the end of the file are reachable, as lseek allows.
    virtual int64_t Seek(FileHandle h, int64_t distance, uint32_t method) = 0;
    virtual void Close(FileHandle h) = 0;
    // Makes what was written to the file durable; false when the device refused.
    virtual bool Flush(FileHandle h) = 0;
    virtual bool SetPermissions(FileHandle h, uint32_t permissions) = 0;
    // Copies up to `bytes` of `from`, starting at `offset`, to the current position of `to`,
    // which moves past them; the position of `from` stays. Fewer bytes without a failure mean
    // `from` ended. This version moves them through memory with this layer's Read, Write and
    // Seek; the POSIX layer has the kernel move them.
    virtual CopyResult CopyFrom(FileHandle to, FileHandle from, int64_t offset, int64_t bytes);

    // A new file in `folder`, open for reading and writing, that no other user can open while
    // it is written, locked for as long as it is open (platform/file/PrivateFiles.h): unnamed
    // where the file system allows, `name` left empty and `permissions` less the umask already
    // its own; else `stem` + six random letters, made exclusively with mode 0600, in `name`.
    // This version, for layers without unnamed files or locks, makes the named file through
    // Open.
    virtual FileHandle CreatePrivate(const std::string& folder, const std::string& stem,
                                     uint32_t permissions, std::string& name);
    // Gives the open file a new name beside any it has, never replacing one (Exists).
    // This version cannot.
    virtual bool Link(FileHandle h, const std::string& name);
    // Gives the open file the owner, group and extended attributes (POSIX ACLs among them) of
    // the file `from` names, as far as the process may; file capabilities never. This version
    // has none to give.
    virtual bool CopyAttributes(FileHandle h, const std::string& from);

    // Missing when the name cannot be looked up (LastFault says why).
    virtual FileFacts Facts(const std::string& name) = 0;
    // Puts `from` in the place of `to`, in one step, replacing what `to` named.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Remove(const std::string& name) = 0;
    // Makes the folder's entries (a rename into it) durable.
    virtual bool FlushFolder(const std::string& folder) = 0;

    // The fault of this thread's last failing call through this layer.
    virtual FileFault LastFault() const = 0;
};

// The name a chain of symbolic links ends at (the name itself when it is none); the end may not
// exist yet. Relative links are taken from the folder of the link.
std::string FollowLinks(const std::string& name);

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

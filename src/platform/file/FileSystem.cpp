#include "platform/file/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sonabrix/Interrupt.h>

#include "platform/file/PrivateFiles.h"

namespace sonabrix::platform {
namespace {

// One read or write moves at most this much: counts are 32-bit.
constexpr int64_t kMaxTransfer = std::numeric_limits<int32_t>::max();

thread_local FileFault t_fault = FileFault::None;

FileFault FaultOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileFault::NotFound;
    case EACCES:
    case EPERM:
        return FileFault::Denied;
    case EROFS:
        return FileFault::ReadOnly;
    case ENAMETOOLONG:
        return FileFault::NameTooLong;
    case ENOSPC:
    case EDQUOT:
        return FileFault::NoSpace;
    case EFBIG:
        return FileFault::TooLarge;
    case EEXIST:
        return FileFault::Exists;
    case ELOOP:
        return FileFault::LinkLoop;
    default:
        return FileFault::Other;
    }
}

// Records why the call failed, for LastFault; returns `result` for the caller to pass on.
template <typename T> T Failed(T result, int error = errno) {
    t_fault = FaultOf(error);
    return result;
}

// The piece a copy through memory moves at a time.
constexpr int64_t kCopyPiece = 64 * 1024;

// Share modes are accepted and ignored: Linux has no mandatory sharing, so a file held open
// for writing by another program still opens here.
class Posix final : public FileSystem {
public:
    FileHandle Open(const std::string& name, uint32_t access, uint32_t /*share*/,
                    uint32_t disposition) override {
        const bool read = (access & GENERIC_READ) != 0;
        const bool write = (access & GENERIC_WRITE) != 0;
        int flags = O_CLOEXEC | O_NONBLOCK; // O_NONBLOCK: opening a FIFO must not hang
        if (read && write) {
            flags |= O_RDWR;
        } else if (write) {
            flags |= O_WRONLY;
        } else if (read) {
            flags |= O_RDONLY;
        } else {
            return Failed(kInvalidFileHandle, EINVAL);
        }
        if (disposition == CREATE_ALWAYS) {
            flags |= O_CREAT | O_TRUNC;
        } else if (disposition == CREATE_NEW) {
            flags |= O_CREAT | O_EXCL;
        } else if (disposition != OPEN_EXISTING) {
            return Failed(kInvalidFileHandle, EINVAL);
        }
        int fd = ::open(name.c_str(), flags, 0666);
        if (fd < 0 && errno == ENXIO && !read) {
            // A FIFO no one reads yet: a writer waits for its reader, as every tool's does.
            fd = ::open(name.c_str(), flags & ~O_NONBLOCK, 0666);
        }
        if (fd < 0) {
            return Failed(kInvalidFileHandle);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
            fd > std::numeric_limits<FileHandle>::max()) {
            ::close(fd);
            return Failed(kInvalidFileHandle, EISDIR);
        }
        return static_cast<FileHandle>(fd);
    }

    int32_t Read(FileHandle h, std::span<uint8_t> buffer) override {
        return Transfer(h, POLLIN, buffer,
                        [h](uint8_t* p, std::size_t n) { return ::read(h, p, n); });
    }

    int32_t Write(FileHandle h, std::span<const uint8_t> buffer) override {
        return Transfer(h, POLLOUT, buffer,
                        [h](const uint8_t* p, std::size_t n) { return ::write(h, p, n); });
    }

    // copy_file_range keeps the data in the kernel (and shares the blocks where the file system
    // can); between file systems it cannot, or to a device or a FIFO, the copy goes through
    // memory instead.
    CopyResult CopyFrom(FileHandle to, FileHandle from, int64_t offset, int64_t bytes) override {
        CopyResult result;
        auto at = static_cast<off_t>(offset);
        while (result.copied < bytes) {
            const auto want =
                static_cast<std::size_t>(std::min(bytes - result.copied, kMaxTransfer));
            const ssize_t n = ::copy_file_range(from, &at, to, nullptr, want, 0);
            if (n < 0 && errno == EINTR && !TransfersInterrupted()) {
                continue;
            }
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == ETXTBSY)) {
                const CopyResult rest =
                    FileSystem::CopyFrom(to, from, offset + result.copied, bytes - result.copied);
                return {result.copied + rest.copied, rest.failed};
            }
            if (n < 0) {
                result.failed = Failed(true);
                return result;
            }
            if (n == 0) {
                break;
            }
            result.copied += n;
        }
        StartWriteback(to, result.copied);
        return result;
    }

    int64_t Seek(FileHandle h, int64_t distance, uint32_t method) override {
        int64_t base = 0;
        if (method == FILE_CURRENT && distance == 0) {
            // Where the file is: asked before every block, so one system call.
            const int64_t here = ::lseek(h, 0, SEEK_CUR);
            return here < 0 ? Failed(int64_t{-1}) : here;
        }
        if (method == FILE_CURRENT) {
            base = ::lseek(h, 0, SEEK_CUR);
        } else if (method == FILE_END) {
            base = EndOf(h); // fstat, so a refused target leaves the position as it was
        } else if (method != FILE_BEGIN) {
            return Failed(int64_t{-1}, EINVAL);
        }
        if (base < 0) {
            return Failed(int64_t{-1});
        }
        int64_t target = 0;
        if (__builtin_add_overflow(base, distance, &target) || target < 0) {
            return Failed(int64_t{-1}, EINVAL);
        }
        if (::lseek(h, target, SEEK_SET) != target) {
            return Failed(int64_t{-1});
        }
        return target;
    }

    void Close(FileHandle h) override { ::close(h); }

    bool Flush(FileHandle h) override { return ::fsync(h) == 0 || Failed(false); }

    bool SetPermissions(FileHandle h, uint32_t permissions) override {
        return ::fchmod(h, static_cast<mode_t>(permissions & 07777)) == 0 || Failed(false);
    }

    FileHandle CreatePrivate(const std::string& folder, const std::string& stem,
                             uint32_t permissions, std::string& name) override {
        const int fd = CreatePrivateFile(folder, stem, permissions, name);
        if (fd < 0) {
            return Failed(kInvalidFileHandle);
        }
        if (fd > std::numeric_limits<FileHandle>::max()) {
            ::close(fd);
            return Failed(kInvalidFileHandle, EMFILE);
        }
        return static_cast<FileHandle>(fd);
    }

    bool Link(FileHandle h, const std::string& name) override {
        return LinkOpenFile(h, name) || Failed(false);
    }

    bool CopyAttributes(FileHandle h, const std::string& from) override {
        return CopyFileAttributes(h, from) || Failed(false);
    }

    FileFacts Facts(const std::string& name) override {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            return Failed(FileFacts{});
        }
        FileFacts facts;
        facts.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                     : S_ISDIR(st.st_mode) ? FileKind::Folder
                                           : FileKind::Other;
        facts.device = st.st_dev;
        facts.inode = st.st_ino;
        facts.permissions = st.st_mode & 07777;
        facts.owner = st.st_uid;
        facts.group = st.st_gid;
        facts.links = st.st_nlink;
        const int want = facts.kind == FileKind::Folder ? W_OK | X_OK : W_OK;
        facts.writable = ::access(name.c_str(), want) == 0;
        return facts;
    }

    bool Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 || Failed(false);
    }

    bool Remove(const std::string& name) override {
        return ::unlink(name.c_str()) == 0 || Failed(false);
    }

    bool FlushFolder(const std::string& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return Failed(false);
        }
        const bool flushed = ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        return flushed || Failed(false, error);
    }

    FileFault LastFault() const override { return t_fault; }

private:
    // Repeats the system call until everything is moved, the file ends or the device refuses:
    // a short count then means exactly that, never an interrupted call. Once transfers are
    // interrupted, a call that a signal interrupts or that would wait (`events` not ready at
    // once: a pipe's stalled reader or writer) fails with EINTR.
    template <typename Byte, typename Call>
    static int32_t Transfer(FileHandle h, short events, std::span<Byte> buffer, Call call) {
        std::size_t done = 0;
        const std::size_t want = Clamp(buffer.size());
        while (done < want) {
            if (TransfersInterrupted() && WouldWait(h, events)) {
                return Failed(done > 0 ? static_cast<int32_t>(done) : -1, EINTR);
            }
            const ssize_t n = call(buffer.data() + done, want - done);
            if (n < 0 && errno == EINTR) {
                if (TransfersInterrupted()) {
                    return Failed(done > 0 ? static_cast<int32_t>(done) : -1, EINTR);
                }
                continue;
            }
            if (n < 0) {
                return Failed(done > 0 ? static_cast<int32_t>(done) : -1);
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<int32_t>(done);
    }
    static bool WouldWait(FileHandle h, short events) {
        pollfd ready{h, events, 0};
        return ::poll(&ready, 1, 0) == 0;
    }
    static std::size_t Clamp(std::size_t n) {
        return n > static_cast<std::size_t>(kMaxTransfer) ? static_cast<std::size_t>(kMaxTransfer)
                                                          : n;
    }
    // Starts writing the `bytes` before the position of `to` to the device without waiting:
    // the file is flushed when it is complete, and what is on its way by then is not waited
    // for twice. Nothing for a device or a FIFO.
    static void StartWriteback(FileHandle to, int64_t bytes) {
        const off_t end = ::lseek(to, 0, SEEK_CUR);
        if (end > 0 && bytes > 0) {
            ::sync_file_range(to, end - bytes, bytes, SYNC_FILE_RANGE_WRITE);
        }
    }
    static int64_t EndOf(FileHandle h) {
        struct stat st {};
        return ::fstat(h, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
};

thread_local FileSystem* t_active = nullptr;

} // namespace

CopyResult FileSystem::CopyFrom(FileHandle to, FileHandle from, int64_t offset, int64_t bytes) {
    CopyResult result;
    const int64_t resume = Seek(from, 0, FILE_CURRENT);
    if (resume < 0 || Seek(from, offset, FILE_BEGIN) != offset) {
        result.failed = true;
        return result;
    }
    std::vector<uint8_t> buffer(
        static_cast<std::size_t>(std::clamp<int64_t>(bytes, 0, kCopyPiece)));
    while (result.copied < bytes) {
        const auto piece = std::span(buffer).first(
            static_cast<std::size_t>(std::min<int64_t>(bytes - result.copied, kCopyPiece)));
        const int32_t got = Read(from, piece);
        if (got <= 0) {
            result.failed = got < 0;
            break;
        }
        const int32_t put = Write(to, piece.first(static_cast<std::size_t>(got)));
        result.copied += std::max(put, 0);
        if (put != got) {
            result.failed = true;
            break;
        }
        if (static_cast<std::size_t>(got) < piece.size()) {
            break;
        }
    }
    Seek(from, resume, FILE_BEGIN);
    return result;
}

FileHandle FileSystem::CreatePrivate(const std::string& folder, const std::string& stem,
                                     uint32_t /*permissions*/, std::string& name) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + RandomlySuffixed(stem);
        const FileHandle h = Open(candidate, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
        if (h != kInvalidFileHandle) {
            SetPermissions(h, 0600);
            name = candidate;
            return h;
        }
        if (LastFault() != FileFault::Exists) {
            return h;
        }
    }
    return kInvalidFileHandle;
}

bool FileSystem::Link(FileHandle /*h*/, const std::string& /*name*/) {
    return false;
}

bool FileSystem::CopyAttributes(FileHandle /*h*/, const std::string& /*from*/) {
    return true;
}

std::string FollowLinks(const std::string& name) {
    std::string path = name;
    // As many links as the kernel follows in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) +
                                 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            return path;
        }
        std::string next(target.data(), static_cast<std::size_t>(n));
        const auto slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next = path.substr(0, slash + 1) + next;
        }
        path = std::move(next);
    }
    return path;
}

FileSystem& PosixFileSystem() {
    static Posix posix;
    return posix;
}

FileSystem& ActiveFileSystem() {
    return t_active != nullptr ? *t_active : PosixFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(t_active) {
    t_active = &fs;
}

ScopedFileSystem::~ScopedFileSystem() {
    t_active = previous_;
}

} // namespace sonabrix::platform

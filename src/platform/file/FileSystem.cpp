#include "platform/file/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace sonabrix::platform {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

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
            return kInvalidFileHandle;
        }
        if (disposition == CREATE_ALWAYS) {
            flags |= O_CREAT | O_TRUNC;
        } else if (disposition != OPEN_EXISTING) {
            return kInvalidFileHandle;
        }
        const int fd = ::open(name.c_str(), flags, 0666);
        if (fd < 0) {
            return kInvalidFileHandle;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
            fd > std::numeric_limits<FileHandle>::max()) {
            ::close(fd);
            return kInvalidFileHandle;
        }
        return static_cast<FileHandle>(fd);
    }

    int32_t Read(FileHandle h, std::span<uint8_t> buffer) override {
        return Transfer(buffer, [h](uint8_t* p, std::size_t n) { return ::read(h, p, n); });
    }

    int32_t Write(FileHandle h, std::span<const uint8_t> buffer) override {
        return Transfer(buffer, [h](const uint8_t* p, std::size_t n) { return ::write(h, p, n); });
    }

    int32_t Seek(FileHandle h, int32_t distance, uint32_t method) override {
        int64_t base = 0;
        if (method == FILE_CURRENT && distance == 0) {
            // Where the file is: asked before every block, so one system call.
            const int64_t here = ::lseek(h, 0, SEEK_CUR);
            return here < 0 || here > kMaxPosition ? -1 : static_cast<int32_t>(here);
        }
        if (method == FILE_CURRENT) {
            base = ::lseek(h, 0, SEEK_CUR);
        } else if (method == FILE_END) {
            base = EndOf(h); // fstat, so a refused target leaves the position as it was
        } else if (method != FILE_BEGIN) {
            return -1;
        }
        if (base < 0) {
            return -1;
        }
        const int64_t target = base + distance;
        if (target < 0 || target > kMaxPosition || ::lseek(h, target, SEEK_SET) != target) {
            return -1;
        }
        return static_cast<int32_t>(target);
    }

    void Close(FileHandle h) override { ::close(h); }

private:
    // Repeats the system call until everything is moved, the file ends or the device refuses:
    // a short count then means exactly that, never an interrupted call.
    template <typename Byte, typename Call>
    static int32_t Transfer(std::span<Byte> buffer, Call call) {
        std::size_t done = 0;
        const std::size_t want = Clamp(buffer.size());
        while (done < want) {
            const ssize_t n = call(buffer.data() + done, want - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return done > 0 ? static_cast<int32_t>(done) : -1;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<int32_t>(done);
    }
    static std::size_t Clamp(std::size_t n) {
        return n > static_cast<std::size_t>(kMaxPosition) ? static_cast<std::size_t>(kMaxPosition)
                                                          : n;
    }
    static int64_t EndOf(FileHandle h) {
        struct stat st {};
        return ::fstat(h, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
};

thread_local FileSystem* t_active = nullptr;

} // namespace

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

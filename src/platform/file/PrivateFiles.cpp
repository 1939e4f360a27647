#include "platform/file/PrivateFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace sonabrix::platform {
namespace {

constexpr std::size_t kSuffixLetters = 6;
constexpr int kNameAttempts = 100;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// How long a process goes without reading a folder it has swept again.
constexpr auto kSweepInterval = std::chrono::minutes(1);

bool IsSuffixLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "." NAME `mark` and six letters and digits, NAME not empty.
bool IsTemporaryName(std::string_view name, std::string_view mark) {
    if (name.size() < 2 + mark.size() + kSuffixLetters || name.front() != '.') {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kSuffixLetters);
    return name.substr(name.size() - kSuffixLetters - mark.size(), mark.size()) == mark &&
           std::all_of(suffix.begin(), suffix.end(), IsSuffixLetter);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ProcName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Takes the lock without waiting; closes the file when another holds it.
bool LockOrClose(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
}

// Whether the process can name an unnamed file later: through /proc, or as root.
bool CanLinkUnnamed() {
    struct stat st {};
    return ::stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
}

// An extended attribute's value; nothing when it went away or cannot be read.
std::optional<std::vector<char>> AttributeValue(const std::string& from, const char* name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) { // grown between the two calls: ask again
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// What a process may be refused without anything being wrong: an owner, a label or an
// attribute of a namespace it may not set.
bool IsRefusal(int error) {
    return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace

std::string RandomlySuffixed(const std::string& stem) {
    thread_local std::mt19937_64 random(
        std::random_device{}() ^ static_cast<uint64_t>(::getpid()) ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = stem;
    for (std::size_t i = 0; i < kSuffixLetters; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

int CreateNamedPrivateFile(const std::string& folder, const std::string& stem, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = InFolder(folder, RandomlySuffixed(stem));
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            return -1;
        }
        // A sweep that opened the new file before it was locked holds the lock, and removes it.
        if (!LockOrClose(fd)) {
            continue;
        }
        name = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int CreatePrivateFile(const std::string& folder, const std::string& stem, uint32_t permissions,
                      std::string& name) {
    name.clear();
    if (CanLinkUnnamed()) {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                              static_cast<mode_t>(permissions & 0777));
        if (fd >= 0) {
            return LockOrClose(fd) ? fd : -1;
        }
        // EISDIR where the kernel has no unnamed files, EOPNOTSUPP where the file system has
        // none; every other failure is the folder's and the named way meets it too.
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) {
            return -1;
        }
    }
    return CreateNamedPrivateFile(folder, stem, name);
}

bool LinkOpenFile(int fd, const std::string& name) {
    if (::linkat(AT_FDCWD, ProcName(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    // No /proc: what a process with the right to search any folder may do directly.
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

bool CopyFileAttributes(int fd, const std::string& from) {
    struct stat old {};
    if (::stat(from.c_str(), &old) != 0) {
        return false;
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    // Owner and group as a whole, else the group alone: a user may give a file any group of
    // theirs but no other owner.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid) {
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    const ssize_t listed = ::listxattr(from.c_str(), nullptr, 0);
    if (listed < 0) {
        return IsRefusal(errno);
    }
    std::vector<char> names(static_cast<std::size_t>(listed) + 1);
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size() - 1);
    if (got < 0) {
        return IsRefusal(errno);
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char* name = names.data() + at;
        const std::string_view attribute(name);
        at += attribute.size() + 1;
        // Capabilities are privileges, as set-user-ID is: never carried to a new file.
        if (attribute == "security.capability") {
            continue;
        }
        const auto value = AttributeValue(from, name);
        if (!value) {
            continue;
        }
        if (::fsetxattr(fd, name, value->data(), value->size(), 0) != 0 && !IsRefusal(errno)) {
            return false;
        }
    }
    return true;
}

int RemoveStaleFiles(const std::string& folder, const std::string& mark) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  ::closedir);
    if (!dir) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (!IsTemporaryName(name, mark) ||
            (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)) {
            continue;
        }
        const std::string path = InFolder(folder, std::string(name));
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue; // another user's, or gone
        }
        struct stat held {};
        struct stat named {};
        // Unlocked: its writer is gone. Still under that name: not renamed into place
        // between the open and the lock.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

void RemoveStaleFilesNowAndThen(const std::string& folder, const std::string& mark) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static std::map<std::tuple<std::string, dev_t, ino_t>, Clock::time_point> swept;
    const auto now = Clock::now();
    {
        const std::lock_guard lock(mutex);
        auto& last = swept[{folder, st.st_dev, st.st_ino}];
        if (last != Clock::time_point{} && now - last < kSweepInterval) {
            return;
        }
        last = now;
    }
    RemoveStaleFiles(folder, mark);
}

std::optional<uint32_t> CurrentUmask() {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> status(
        std::fopen("/proc/self/status", "re"), std::fclose);
    if (!status) {
        return std::nullopt;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status.get()) != nullptr) {
        unsigned mask = 0;
        if (std::sscanf(line, "Umask: %o", &mask) == 1) {
            return mask & 0777u;
        }
    }
    return std::nullopt;
}

} // namespace sonabrix::platform

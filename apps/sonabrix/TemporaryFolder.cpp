/*
 * Makes a locked scratch folder for one run and sweeps away those that ended runs left behind. The
 * lock carries the state between processes: an flock on the open folder vanishes with its holder,
 * so a sweep that can take the lock knows that nobody uses the folder. The sweep runs before the
 * new folder is made, and picks candidates by name before it opens and checks each one.
 */
#include "TemporaryFolder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Descriptor.h"

namespace sonabrix::cli {
namespace {

constexpr std::string_view kPrefix = "sonabrix-";
// Must equal the number of X's in the constructor's mkdtemp pattern: a name counts as ours at
// exactly 9 + 6 = 15 characters.
constexpr std::size_t kRandomLetters = 6;
// What a folder of ours holds: standard input's copy (a file, or the link to an unnamed one)
// and standard output's.
constexpr std::array<std::string_view, 2> kOurNames{"stdin.wav", "stdout.wav"};
// A folder is made and then locked: one younger than this may be a live one not locked yet.
constexpr auto kSettled = std::chrono::minutes(1);

bool NamedAsOurs(std::string_view name) {
    return name.size() == kPrefix.size() + kRandomLetters && name.starts_with(kPrefix);
}

// Removes the folder `name` of `parent` when it is a dead one of ours; nothing else is touched.
void RemoveIfDead(int parent, const char* name) {
    // O_NOFOLLOW makes a symbolic link of that name fail to open. The checks below then use the
    // descriptor, not the name, so they all concern the same folder.
    const Descriptor folder(
        ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The lock is tried last, so a folder that fails an earlier check is never locked, not even
    // briefly. A modification time in the future gives a negative age, which also counts as too
    // young.
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0700 ||
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime) <
            kSettled ||
        ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    // closedir closes the descriptor it was given. The duplicate shares the lock, which therefore
    // holds through the deletions below.
    DIR* entries = ::fdopendir(::dup(folder.get()));
    if (entries == nullptr) {
        return;
    }
    bool ours = true;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view n = entry->d_name;
        if (n == "." || n == "..") {
            continue;
        }
        // One foreign name keeps the whole folder: nothing is deleted until the listing is
        // complete.
        ours = ours && std::ranges::find(kOurNames, n) != kOurNames.end();
        names.emplace_back(n);
    }
    ::closedir(entries);
    if (!ours) {
        return;
    }
    for (const auto& n : names) {
        ::unlinkat(folder.get(), n.c_str(), 0);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

void RemoveDeadFolders(const std::filesystem::path& temporary) {
    const Descriptor parent(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* entries = parent.get() < 0 ? nullptr : ::fdopendir(::dup(parent.get()));
    if (entries == nullptr) {
        return;
    }
    // Names are gathered first, so that no folder is removed while the listing is still being
    // read.
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(entries)) {
        if (NamedAsOurs(entry->d_name)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);
    for (const auto& name : candidates) {
        RemoveIfDead(parent.get(), name.c_str());
    }
}

void RemoveDeadFoldersOnce() {
    static std::once_flag swept;
    // Threads arriving during the sweep wait for it. Failing to find the temporary directory uses
    // up the one call too.
    std::call_once(swept, [] {
        std::error_code unknown;
        const auto temporary = std::filesystem::temp_directory_path(unknown);
        if (!unknown) {
            RemoveDeadFolders(temporary);
        }
    });
}

TemporaryFolder::TemporaryFolder() {
    RemoveDeadFoldersOnce();
    const auto temporary = std::filesystem::temp_directory_path();
    // mkdtemp overwrites the X's in place, so the pattern becomes the path.
    std::string pattern = (temporary / (std::string(kPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder in " + temporary.string() + " (" +
                                 std::strerror(errno) + ")");
    }
    path_ = pattern;
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0) {
        ::flock(lock_, LOCK_EX | LOCK_NB);
    }
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Removed while still locked, so a concurrent sweep keeps off until the folder is gone.
    std::filesystem::remove_all(path_, ignored);
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

} // namespace sonabrix::cli

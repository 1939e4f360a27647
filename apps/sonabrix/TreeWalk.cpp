/*
 * Walks a folder tree depth first with a stack of open directory iterators instead of recursion,
 * telling the visitor what it meets. Each round advances the innermost folder by one entry, and a
 * subfolder is pushed and finished before its parent goes on. The `file` and `failure` callbacks
 * are called without a test, so both must be set.
 */
#include "TreeWalk.h"

#include <optional>
#include <sys/stat.h>
#include <vector>

namespace sonabrix::cli {
namespace fs = std::filesystem;
namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const fs::path& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    return FileId{facts.st_dev, facts.st_ino};
}

} // namespace

bool WalkTree(const fs::path& top, const fs::path& skip, const TreeVisitor& visitor) {
    // Empty when `skip` does not exist, and then nothing is left out. `top` itself is never
    // compared with it.
    const auto skipped = IdOf(skip);
    struct Level {
        fs::directory_iterator at;
        fs::path relative; // of the folder
    };
    std::error_code ec;
    // One open folder per level: what the walk holds grows with the depth of the tree only.
    std::vector<Level> open;
    open.push_back({fs::directory_iterator(top, ec), {}});
    if (ec) {
        return false;
    }
    while (!open.empty()) {
        // This reference dies at the push_back or pop_back below, so nothing may use it after
        // either.
        Level& level = open.back();
        if (level.at == fs::directory_iterator()) {
            if (visitor.folderDone) {
                visitor.folderDone(level.relative);
            }
            open.pop_back();
            continue;
        }
        // Copied, because the increment below moves the iterator off this entry before it is
        // handled.
        const fs::directory_entry entry = *level.at;
        const fs::path relative = level.relative / entry.path().filename();
        level.at.increment(ec);
        if (ec) {
            visitor.failure(level.relative, ec.message());
            // What was listed of it is still told: an iterator that failed is at its end.
            level.at = fs::directory_iterator();
            ec.clear();
        }
        // is_directory follows links, so is_symlink is what stops a link to a folder. Such a link,
        // like a dangling one, is no regular file either and goes untold.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            // Without the test of `skipped`, a folder whose stat failed would equal an empty id
            // and be silently left out.
            if (skipped && IdOf(entry.path()) == skipped) {
                continue;
            }
            fs::directory_iterator inner(entry.path(), ec);
            // A folder that cannot be opened is never pushed, so it gets no folderDone.
            if (ec) {
                visitor.failure(relative, ec.message());
                ec.clear();
                continue;
            }
            open.push_back({std::move(inner), relative});
        } else if (entry.is_regular_file(ec)) {
            struct stat facts {};
            // stat follows links, so size and identity are the target's. If it fails, the file is
            // still told, with size 0.
            const bool known = ::stat(entry.path().c_str(), &facts) == 0;
            if (known && visitor.linked && (entry.is_symlink(ec) || facts.st_nlink > 1)) {
                visitor.linked(facts.st_dev, facts.st_ino);
            }
            visitor.file(relative, known ? static_cast<uint64_t>(facts.st_size) : 0);
        }
        ec.clear();
    }
    return true;
}

} // namespace sonabrix::cli

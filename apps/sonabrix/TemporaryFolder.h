// A private folder of the program's own in TMPDIR ("sonabrix-" and six letters, mode 0700),
// removed with what it holds at the end of its scope, and locked while it lives, so that what a
// killed run left (a folder nobody holds locked) is told from what a live one uses: the first
// folder a process makes removes the dead ones of its user first.
#pragma once

#include <filesystem>

namespace sonabrix::cli {

class TemporaryFolder {
public:
    // Throws std::runtime_error when no folder can be made.
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int lock_ = -1; // the folder, open and locked while it lives
};

// Removes from `temporary` the folders of ours that no live process holds: named as ours, a
// folder of this user's with mode 0700, unlocked, unchanged for a minute, holding only the
// names we give. Anything else is left as it is.
void RemoveDeadFolders(const std::filesystem::path& temporary);
// RemoveDeadFolders in TMPDIR, the first time a process calls it.
void RemoveDeadFoldersOnce();

} // namespace sonabrix::cli

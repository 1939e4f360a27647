// The files of a folder tree: every regular file (or link to one), whatever its name, found by
// walking the folders one at a time, never following links to folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace sonabrix::cli {

struct TreeVisitor {
    // A file: its path relative to the top folder and its size in bytes.
    std::function<void(const std::filesystem::path& relative, uint64_t bytes)> file;
    // A folder under the top that could not be read, relative to the top, and the system's text.
    std::function<void(const std::filesystem::path& relative, const std::string& reason)> failure;
    // Before `file`, for a file the walk reached through a symbolic link or that has other
    // hard links: its device and inode. Optional.
    std::function<void(uint64_t device, uint64_t inode)> linked;
    // After the last file of a folder (relative to the top; empty for the top itself), whose
    // subfolders were all walked before it. Optional.
    std::function<void(const std::filesystem::path& relative)> folderDone;
};

// Walks `top`, leaving out the folder `skip` (the same folder by device and inode, wherever the
// walk meets it) and whatever is under it. False when `top` itself could not be read.
bool WalkTree(const std::filesystem::path& top, const std::filesystem::path& skip,
              const TreeVisitor& visitor);

} // namespace sonabrix::cli

// The file a run writes its output to. A destination that is a regular file, or that does not
// exist yet, is written as a new temporary file in its folder (".NAME.sonabrix-XXXXXX", created
// exclusively, with the permissions of the file it will replace) and takes the destination's
// place only at Commit, so the destination holds its old bytes, or does not exist, until the
// output is complete. A device or a FIFO is written in place. A symbolic link stays: the file it
// points at is replaced.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/FileRef.h"
#include "fileio/OutputFault.h"

namespace sonabrix {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { Discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the file to write for `destination`, after discarding one still open: None, or why
    // it could not.
    OutputFault Open(const std::string& destination);
    FileRef& file() { return file_; }
    bool InPlace() const { return temporary_.empty(); }

    // Flushes the file to the disk, closes it and renames it over the destination, then flushes
    // the folder. None, or the fault of the step that failed; the temporary file is gone either
    // way. A failing flush of the folder is not a fault: the complete file is in place by then,
    // and some file systems cannot flush folders.
    OutputFault Commit();
    // Closes the file and removes the temporary one; the destination stays as it was.
    void Discard();

private:
    FileRef file_;
    std::string temporary_; // empty when writing in place
    std::string target_;    // the name the temporary file is renamed to
    platform::FileSystem* files_ = nullptr;
};

} // namespace sonabrix

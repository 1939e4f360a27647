// The file a run writes its output to. A destination that is a regular file, or that does not
// exist yet, is written as a new private file in its folder (FileSystem::CreatePrivate: unnamed
// where the file system allows, else ".NAME.sonabrix-XXXXXX" made with mode 0600, locked while
// it is written) and takes the destination's place only at Commit, so the destination holds its
// old bytes, or does not exist, until the output is complete. A device or a FIFO is written in
// place. A symbolic link stays: the file it points at is replaced.
//
// A replaced file's owner and group (where the process may give them), extended attributes and
// ACLs and permission bits pass to the new file; set-user-ID and set-group-ID never do. A file
// with other hard links is written back in place once the output is complete, so that every
// link sees it.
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

    // Opens the file to write for `destination`, after discarding one still open and removing
    // the temporary files of this destination that runs which are gone left: None, or why it
    // could not.
    OutputFault Open(const std::string& destination);
    FileRef& file() { return file_; }
    bool InPlace() const { return inPlace_; }
    // Whether the destination was a file when the output was opened.
    bool Replaces() const { return old_.kind == platform::FileKind::Regular; }

    // Completes the file (the replaced file's attributes, a flush to the disk) and puts it in
    // the destination's place, then flushes the folder. None, or the fault of the step that
    // failed; the temporary file is gone either way. A failing flush of the folder is not a
    // fault: the complete file is in place by then, and some file systems cannot flush folders.
    OutputFault Commit();
    // Completes the file as Commit does but leaves the destination as it is: the file takes a
    // new name beside it, "NAME.partial.EXT" ("NAME.partial-2.EXT" ... when that is taken).
    OutputFault CommitBeside();
    // The name the last Commit or CommitBeside put the file under.
    const std::string& Placed() const { return placed_; }
    // Closes the file and removes the temporary one; the destination stays as it was.
    void Discard();

private:
    OutputFault TakeOn();
    OutputFault WriteBack();
    bool Name();
    bool MoveIntoPlace();
    OutputFault Fault(OutputFault otherwise);

    FileRef file_;
    std::string temporary_; // the private file's name; empty while it has none
    std::string target_;    // the name the file is renamed to
    std::string folder_;
    std::string stem_; // of the temporary names of this destination
    std::string placed_;
    platform::FileFacts old_; // of the destination; Missing when written in place
    bool inPlace_ = false;
    platform::FileSystem* files_ = nullptr;
};

} // namespace sonabrix

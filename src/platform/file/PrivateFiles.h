// Files made to be written before anyone may see them, over the operating system's calls: the
// pieces behind the POSIX layer's CreatePrivate, Link and CopyAttributes, and the sweep that
// removes such files left behind by a writer that is gone.
//
//   std::string name;
//   const int fd = CreatePrivateFile("/music", ".take.wav.part-", 0666, name);
//   ... write, then give it a name (LinkOpenFile) or rename `name` into place ...
//
// A private file holds an exclusive advisory lock (flock) for as long as it is open, so a
// sweep never removes one whose writer still runs. Failures return -1 or false with errno set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sonabrix::platform {

// A new file in `folder`, open for reading and writing, that no other user can open while it
// is written, locked. Unnamed (O_TMPFILE), with `permissions` less the umask as a new file
// gets them, where the file system has unnamed files: `name` is then left empty. Else a new
// name `stem` + six random letters, created exclusively with mode 0600, returned in `name`.
int CreatePrivateFile(const std::string& folder, const std::string& stem, uint32_t permissions,
                      std::string& name);
// The named way alone, for layers that stand in for a file system without unnamed files.
int CreateNamedPrivateFile(const std::string& folder, const std::string& stem, std::string& name);

// Gives the open file `fd` the new name `name` beside any it has; never replaces a file
// (errno EEXIST when the name is taken).
bool LinkOpenFile(int fd, const std::string& name);

// Gives the open file the owner, group and extended attributes (POSIX ACLs among them) of the
// file `from` names, as far as this process may: what it may not give is left out, and file
// capabilities are never carried. False when a call fails for another reason.
bool CopyFileAttributes(int fd, const std::string& from);

// `stem` followed by six random letters and digits.
std::string RandomlySuffixed(const std::string& stem);

// Removes the files of `folder` named "." NAME `mark` + six letters and digits, for any NAME,
// whose writer is gone (no one holds their lock); returns how many.
int RemoveStaleFiles(const std::string& folder, const std::string& mark);

// RemoveStaleFiles at most once a minute for a folder in this process: what a process that
// writes file after file into one folder (a batch) would otherwise read of it again each time.
void RemoveStaleFilesNowAndThen(const std::string& folder, const std::string& mark);

// The process's file mode creation mask, read without changing it; nothing where the system
// does not tell.
std::optional<uint32_t> CurrentUmask();

} // namespace sonabrix::platform

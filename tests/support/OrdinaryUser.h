// Work done in a child process that, when this one runs as root, first gives root up for the
// user nobody: how files and folders look to an ordinary user.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sonabrix::test {

// The exit status of the child (its `work`'s result), and what it wrote on its standard output
// and error. 125 when the child could not give up root; 128 + the number of a signal that
// ended it.
struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};
ChildRun RunAsOrdinaryUser(const std::function<int()>& work);

// What the ordinary user cannot reach of what a test gives it: the first of `files` it cannot
// read or of `programs` it cannot run, with why, as a reason to skip; empty when it reaches all.
// A clone in a folder only root may enter is out of its reach.
std::string UnreachableToOrdinaryUser(const std::vector<std::string>& files,
                                      const std::vector<std::string>& programs = {});

// A folder the ordinary user may enter and read but not write into; it is writable again (so it
// can be removed) once the scope ends.
class LockedFolder {
public:
    explicit LockedFolder(std::string path);
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Lets every user enter and read the folder and read each file in it.
void OpenToEveryone(const std::string& folder);

} // namespace sonabrix::test

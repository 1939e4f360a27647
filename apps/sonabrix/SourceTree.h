// The files of a batch's source tree, as each destination is checked against them: a batch
// never writes onto one, whatever link in the output tree leads there, and with the input folder
// inside the output folder, whatever name of the output tree is the name of a source. A file is
// of the tree when its real path lies under the input folder (and not under an output folder
// inside it, which the walk leaves out), or when the walk reached it another way: through a
// symbolic link, or as one of several hard links. Only those are held, so what this holds grows
// with the tree's links, not with its files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace sonabrix::cli {

class SourceTree {
public:
    SourceTree(const std::filesystem::path& in, const std::filesystem::path& out);

    // While the tree is walked, from one thread: a file it reached through a link.
    void AddLinked(uint64_t device, uint64_t inode) { linked_.emplace(device, inode); }
    // Then from any thread: whether writing `destination`, through its links, writes a file
    // of the tree. A destination that does not exist is none.
    bool Holds(const std::filesystem::path& destination) const;

private:
    std::string in_; // real paths, each ending in '/'
    std::string out_;
    // An output folder inside the input folder is no part of the tree: the walk leaves it out.
    bool outputInside_;
    std::set<std::pair<uint64_t, uint64_t>> linked_;
};

} // namespace sonabrix::cli

#include "SourceTree.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace sonabrix::cli {
namespace {

// The name with every link and "." or ".." resolved, ending in '/' for a folder's prefix;
// empty when it cannot be resolved.
std::string RealPath(const std::filesystem::path& path, bool folder) {
    // realpath allocates the result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return {};
    }
    std::string text = real.get();
    // Without the slash, "/data/in" would also match "/data/input/a.wav".
    if (folder && !text.ends_with('/')) {
        text += '/';
    }
    return text;
}

} // namespace

SourceTree::SourceTree(const std::filesystem::path& in, const std::filesystem::path& out)
    : in_(RealPath(in, true)), out_(RealPath(out, true)),
      outputInside_(!out_.empty() && out_.starts_with(in_)) {}

bool SourceTree::Holds(const std::filesystem::path& destination) const {
    struct stat facts {};
    // stat follows links, so a destination linked to a source yields the source's own device and
    // inode.
    if (::stat(destination.c_str(), &facts) != 0) {
        return false;
    }
    // A hard link's path need not lie under the input folder, so only the inode gives it away.
    if (linked_.contains({facts.st_dev, facts.st_ino})) {
        return true;
    }
    const std::string real = RealPath(destination, false);
    // With input "/m/" and output "/m/out/", "/m/a.wav" is held and "/m/out/a.wav" is not. An
    // unresolved input is ruled out first, as an empty prefix matches every path.
    return !in_.empty() && real.starts_with(in_) && !(outputInside_ && real.starts_with(out_));
}

} // namespace sonabrix::cli

#include "fileio/Destination.h"

namespace sonabrix {

using platform::FileKind;

std::string FolderOf(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // The root keeps its slash: "/a.wav" gives "/", where substr(0, 0) would give an empty name,
    // and "out/a.wav" gives "out".
    return slash == 0 ? "/" : name.substr(0, slash);
}

OutputFault CheckDestination(const std::string& destination, const std::string& source) {
    if (destination.empty()) {
        return OutputFault::None;
    }
    auto& files = platform::ActiveFileSystem();
    const platform::FileFacts target = files.Facts(destination);
    if (target.kind == FileKind::Missing && files.LastFault() == platform::FileFault::NameTooLong) {
        return OutputFault::NameTooLong;
    }
    // Replacing the last link of a loop would put a regular file where the links were.
    if (target.kind == FileKind::Missing && files.LastFault() == platform::FileFault::LinkLoop) {
        return OutputFault::LinkLoop;
    }
    if (target.kind == FileKind::Folder) {
        return OutputFault::IsFolder;
    }
    if (target.kind != FileKind::Missing) {
        const platform::FileFacts from = files.Facts(source);
        if (from.kind != FileKind::Missing && from.device == target.device &&
            from.inode == target.inode) {
            return OutputFault::IsSource;
        }
    }
    // A device or a FIFO is written where it is; a file the user may not write is not replaced
    // behind their back.
    if (target.kind != FileKind::Missing && !target.writable) {
        return OutputFault::Denied;
    }
    if (target.kind == FileKind::Other) {
        return OutputFault::None;
    }
    const platform::FileFacts folder = files.Facts(FolderOf(platform::FollowLinks(destination)));
    if (folder.kind == FileKind::Missing && files.LastFault() == platform::FileFault::NameTooLong) {
        return OutputFault::NameTooLong;
    }
    if (folder.kind != FileKind::Folder) {
        return OutputFault::NoFolder;
    }
    return folder.writable ? OutputFault::None : OutputFault::Denied;
}

} // namespace sonabrix

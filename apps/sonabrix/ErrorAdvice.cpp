/*
 * Turns an error of the control into one line for the user by adding to its description the path,
 * a reason and a remedy. Explained picks the wording by the error's kind, and the helpers above it
 * ask the system again, by stat, open or access, for the reason the kind alone does not carry.
 * Those calls take the real paths, while the text shows the names the user gave. The reasons
 * therefore describe the files as they are when the message is made.
 */
#include "ErrorAdvice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonabrix::cli {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// The system's reason a file cannot be looked at; empty when it can.
std::string StatReason(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::string() : Reason(errno);
}

// "out/a.wav" gives "out", "/a.wav" gives "/", and a bare "a.wav" gives ".", so the result can
// always be passed to stat.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the source could not be opened as a WAV file: the system's reason, or its content.
std::string SourceReason(const std::string& path) {
    // Opening the file again separates the two causes: if that fails, errno has the reason; if it
    // works, the content is blamed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Reason(errno);
    }
    ::close(fd);
    return "no RIFF, RIFX, RF64 or BW64 WAVE form with a \"fmt \" and a \"data\" chunk";
}

std::string WithReason(const std::string& shown, const std::string& reason) {
    return reason.empty() ? shown : shown + " (" + reason + ")";
}

} // namespace

std::string Explained(ErrorKind kind, const std::string& description, const RunPaths& paths) {
    const std::string& src = paths.sourceShown;
    const std::string& dst = paths.destinationShown;
    const std::string folder = FolderOf(paths.destination);
    // Kinds without file advice return the bare description instead, so no colon is left dangling.
    const std::string head = description + ": ";
    switch (kind) {
    case ErrorKind::FileMissing: {
        struct stat st {};
        const bool there = ::stat(paths.source.c_str(), &st) == 0;
        // errno is read straight after the failed stat, before another call can change it. A path
        // that is there is reported as a folder or as some other thing that is not an ordinary
        // file.
        const std::string reason = !there                ? Reason(errno)
                                   : S_ISDIR(st.st_mode) ? Reason(EISDIR)
                                                         : "not an ordinary file";
        return head + WithReason(src, reason) + "; name a WAV file that exists";
    }
    case ErrorKind::FormatNotSupported:
        return head + src +
               " holds no WAV data (no RIFF, RIFX, RF64 or BW64 form of type WAVE), no MP3 frames, "
               "nor a FLAC, Ogg Vorbis or Opus stream; give a file of one, as ffmpeg, sox or lame "
               "write them";
    case ErrorKind::CouldNotOpenFile:
        // A reader whose codec library is missing says so in the description.
        if (description.find(" could not be loaded") != std::string::npos) {
            return head + src + " is read by that library; install it (scripts/install-deps)";
        }
        // A source that knew the file's kind has said why it could not read it.
        if (description != ErrorTextOf(kind)) {
            // A description other than the kind's standard text already holds the reason, so only
            // the name is added.
            return head + src;
        }
        return head + src + " is not a WAV file (" + SourceReason(paths.source) +
               "); give a WAV file, as ffmpeg or sox write one";
    case ErrorKind::CantWrite:
        return head + dst + " is as it was";
    case ErrorKind::CantInitConversion:
        return head + src + ": no installed codec decodes its format (sonabrix info " + src + ")";
    case ErrorKind::DestinationIsSource:
        return head + dst + " is " + src + "; choose another destination";
    case ErrorKind::DestinationIsFolder:
        return head + WithReason(dst, Reason(EISDIR)) + "; name a file in it, as " + dst +
               "/NAME.wav";
    case ErrorKind::NoDestinationFolder:
        return head + dst + " (" + folder + ": " + StatReason(folder) +
               "); make the folder first (mkdir -p " + folder + ") or choose another destination";
    case ErrorKind::DestinationDenied: {
        // An empty reason means that stat found the destination. An existing file is then checked
        // itself, a new one by its folder: for a missing "out/a.wav" the message names "out".
        const bool exists = StatReason(paths.destination).empty();
        const std::string& checked = exists ? paths.destination : folder;
        // access may find the path writable although the control was refused; errno would then say
        // nothing useful, so the plain permission error stands in.
        const int denied = ::access(checked.c_str(), W_OK) == 0 ? EACCES : errno;
        return head + dst + " (" + checked + ": " + Reason(denied) +
               "); choose a folder you may write to";
    }
    case ErrorKind::DestinationNameLong:
        return head + WithReason(dst, Reason(ENAMETOOLONG)) + "; choose a shorter name";
    case ErrorKind::DestinationFull:
        return head + WithReason(dst, Reason(ENOSPC)) + "; " + dst +
               " is as it was; free some space, or choose another disk";
    case ErrorKind::DestinationTooLarge:
        return head + WithReason(dst, Reason(EFBIG)) + "; " + dst +
               " is as it was; a file size limit (ulimit -f) or the file system's stopped it";
    case ErrorKind::CantReplace:
        return head + dst + " is as it was; the complete file could not be put in its place";
    case ErrorKind::NoAudio:
        return head + src;
    case ErrorKind::DestinationLinkLoop:
        return head + WithReason(dst, Reason(ELOOP)) + "; point the link at a file, or remove it";
    default:
        return description;
    }
}

} // namespace sonabrix::cli

/*
 * Makes a regular file's new content appear under its final name in one step. Open finds what the
 * destination stands for, then opens it in place or creates a randomly named temporary file beside
 * it; the caller writes through file() and ends with Commit, or with Discard, which the destructor
 * also calls. An empty `temporary_` is the state that tells Commit and Discard there is nothing to
 * rename or remove.
 */
#include "fileio/ReplacingFile.h"

#include <chrono>
#include <random>
#include <unistd.h>

#include "fileio/Destination.h"

namespace sonabrix {
namespace {

// Bytes of the destination's name kept in the temporary one, whose additions take 17 of the
// 255 a name may have.
constexpr std::size_t kKeptNameBytes = 238;
constexpr int kNameAttempts = 100;

std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random(
        std::random_device{}() ^ static_cast<uint64_t>(::getpid()) ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // sizeof counts the closing NUL, so the last of the 62 characters has index sizeof - 2 = 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix) {
        c = kLetters[pick(random)];
    }
    return suffix;
}

// ".NAME.sonabrix-XXXXXX" beside `target`; a long NAME is cut at a character boundary.
std::string TemporaryName(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > kKeptNameBytes) {
        std::size_t cut = kKeptNameBytes;
        // name[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
        // back: a three-byte character at 237 to 239 moves it from 238 to 237.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return folder + "." + name + ".sonabrix-" + RandomSuffix();
}

} // namespace

OutputFault ReplacingFile::Open(const std::string& destination) {
    Discard();
    files_ = &platform::ActiveFileSystem();
    if (destination.empty()) {
        return OutputFault::CreateFailed;
    }
    target_ = platform::FollowLinks(destination);
    // What the name stands for decides: a link may end in a name no path reaches, as
    // /dev/stdout ends in the pipe of the process's standard output.
    const platform::FileFacts facts = files_->Facts(destination);
    if (facts.kind == platform::FileKind::Folder) {
        return OutputFault::IsFolder;
    }
    if (facts.kind == platform::FileKind::Other) {
        file_ = OpenFileHandle(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               CREATE_ALWAYS);
        return file_.IsOpen() ? OutputFault::None
                              : OutputFaultOf(FileLastFault(file_), OutputFault::CreateFailed);
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName(target_);
        file_ = OpenFileHandle(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
        if (file_.IsOpen()) {
            temporary_ = name;
            break;
        }
        // Only a name already taken calls for another try; other faults do not depend on the
        // random letters.
        if (FileLastFault(file_) != platform::FileFault::Exists) {
            return OutputFaultOf(FileLastFault(file_), OutputFault::CreateFailed);
        }
    }
    if (!file_.IsOpen()) {
        return OutputFault::CreateFailed;
    }
    if (facts.kind == platform::FileKind::Regular &&
        !FileSetPermissions(file_, facts.permissions)) {
        // Read before Discard closes the handle it comes from.
        const OutputFault fault = OutputFaultOf(FileLastFault(file_), OutputFault::CreateFailed);
        Discard();
        return fault;
    }
    return OutputFault::None;
}

// Call it only after Open returned None: without a temporary file it takes the in-place branch and
// reports no fault.
OutputFault ReplacingFile::Commit() {
    if (InPlace()) {
        CloseFileHandle(file_);
        return OutputFault::None;
    }
    // Flushed before the rename, so that a crash does not leave the destination's name on bytes
    // that never reached the disk.
    if (!FileFlush(file_)) {
        const OutputFault fault = OutputFaultOf(FileLastFault(file_), OutputFault::ReplaceFailed);
        Discard();
        return fault;
    }
    CloseFileHandle(file_);
    if (!files_->Rename(temporary_, target_)) {
        const OutputFault fault = OutputFaultOf(files_->LastFault(), OutputFault::ReplaceFailed);
        Discard();
        return fault;
    }
    // The file has moved away from this name; clearing it keeps a later Discard from removing
    // anything.
    temporary_.clear();
    files_->FlushFolder(FolderOf(target_));
    return OutputFault::None;
}

// Can run before Open has set `files_`, which is used only when `temporary_` is set.
void ReplacingFile::Discard() {
    CloseFileHandle(file_);
    if (!temporary_.empty()) {
        files_->Remove(temporary_);
        temporary_.clear();
    }
}

} // namespace sonabrix

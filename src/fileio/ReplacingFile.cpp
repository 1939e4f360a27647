#include "fileio/ReplacingFile.h"

#include "fileio/Destination.h"
#include "platform/file/PrivateFiles.h"

namespace sonabrix {
namespace {

// Bytes of the destination's name kept in the temporary one, whose additions take 17 of the
// 255 a name may have.
constexpr std::size_t kKeptNameBytes = 238;
constexpr int kNameAttempts = 100;
constexpr char kTemporaryMark[] = ".sonabrix-";
// Set-user-ID and set-group-ID: privileges a new file never takes from the one it replaces.
constexpr uint32_t kSetIdBits = 06000;

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.sonabrix-", the temporary names' stem; a long NAME is cut at a character boundary.
std::string TemporaryStem(const std::string& target) {
    std::string name = BaseName(target);
    if (name.size() > kKeptNameBytes) {
        std::size_t cut = kKeptNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return "." + name + kTemporaryMark;
}

// "NAME.partial.EXT" beside `target`, with "-N" after "partial" from the second attempt on.
std::string PartialName(const std::string& target, int attempt) {
    const std::string name = BaseName(target);
    const std::string folder = target.substr(0, target.size() - name.size());
    const auto dot = name.rfind('.');
    const auto cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
    const std::string mark = attempt == 0 ? ".partial" : ".partial-" + std::to_string(attempt + 1);
    return folder + name.substr(0, cut) + mark + name.substr(cut);
}

// Links `file` under the first of the names `nameOf(attempt)` that is not taken: that name, or
// empty when a link fails for another reason or every name is taken.
template <typename NameOf> std::string LinkUnderFreeName(FileRef& file, NameOf nameOf) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = nameOf(attempt);
        if (FileLink(file, name)) {
            return name;
        }
        if (FileLastFault(file) != platform::FileFault::Exists) {
            break;
        }
    }
    return {};
}

} // namespace

OutputFault ReplacingFile::Open(const std::string& destination) {
    Discard();
    files_ = &platform::ActiveFileSystem();
    inPlace_ = false;
    old_ = {};
    placed_.clear();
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
        inPlace_ = true;
        file_ = OpenFileHandle(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               CREATE_ALWAYS);
        return file_.IsOpen() ? OutputFault::None
                              : OutputFaultOf(FileLastFault(file_), OutputFault::CreateFailed);
    }
    old_ = facts;
    folder_ = FolderOf(target_);
    stem_ = TemporaryStem(target_);
    platform::RemoveStaleFilesNowAndThen(folder_, kTemporaryMark);
    // An unnamed file for a new destination is made as any new file is, the umask and the
    // folder's default ACL applied: no one can open it before it has a name.
    file_ = CreatePrivateFile(folder_, stem_, Replaces() ? 0600 : 0666, temporary_);
    return file_.IsOpen() ? OutputFault::None
                          : OutputFaultOf(FileLastFault(file_), OutputFault::CreateFailed);
}

OutputFault ReplacingFile::Fault(OutputFault otherwise) {
    const OutputFault fault = OutputFaultOf(files_->LastFault(), otherwise);
    Discard();
    return fault;
}

// What the file takes on before anyone may see it.
OutputFault ReplacingFile::TakeOn() {
    if (Replaces()) {
        if (!FileCopyAttributes(file_, target_) ||
            !FileSetPermissions(file_, old_.permissions & ~kSetIdBits)) {
            return Fault(OutputFault::ReplaceFailed);
        }
    } else if (!temporary_.empty()) {
        // Made 0600 under its name: now the mode a new file gets. Where the system does not
        // tell the umask it stays private.
        if (const auto mask = platform::CurrentUmask();
            mask && !FileSetPermissions(file_, 0666 & ~*mask)) {
            return Fault(OutputFault::ReplaceFailed);
        }
    }
    return OutputFault::None;
}

OutputFault ReplacingFile::Commit() {
    if (InPlace()) {
        CloseFileHandle(file_);
        return OutputFault::None;
    }
    if (const OutputFault fault = TakeOn(); fault != OutputFault::None) {
        return fault;
    }
    if (Replaces() && files_->Facts(target_).links > 1) {
        return WriteBack();
    }
    // Named before the flush: an unnamed file's own flush would commit the file system's
    // journal once more, as taking it off the list of files without a name.
    if (!Name() || !FileFlush(file_) || !MoveIntoPlace()) {
        return Fault(OutputFault::ReplaceFailed);
    }
    files_->FlushFolder(folder_);
    return OutputFault::None;
}

// Gives the file a temporary name if it has none.
bool ReplacingFile::Name() {
    if (temporary_.empty()) {
        temporary_ = LinkUnderFreeName(
            file_, [this](int) { return folder_ + "/" + platform::RandomlySuffixed(stem_); });
    }
    return !temporary_.empty();
}

// The file takes the destination's name. The lock is held until the file is in place, so no
// sweep takes it on the way.
bool ReplacingFile::MoveIntoPlace() {
    if (!Name() || !files_->Rename(temporary_, target_)) {
        return false;
    }
    temporary_.clear();
    CloseFileHandle(file_);
    placed_ = target_;
    return true;
}

// Every link to the destination is to see the new file: its bytes are copied over the old
// ones, from the complete and flushed temporary file.
OutputFault ReplacingFile::WriteBack() {
    if (!FileFlush(file_)) {
        return Fault(OutputFault::ReplaceFailed);
    }
    const int64_t bytes = FileSeek(file_, 0, platform::FILE_END);
    FileRef in = OpenFileHandle(target_, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (bytes < 0 || !in.IsOpen()) {
        return Fault(OutputFault::ReplaceFailed);
    }
    const platform::CopyResult copied = FileCopyFrom(in, file_, 0, bytes);
    if (copied.failed || copied.copied != bytes || !FileFlush(in)) {
        // The destination is cut short; its name at least gets the complete file.
        const OutputFault fault = OutputFaultOf(FileLastFault(in), OutputFault::ReplaceFailed);
        CloseFileHandle(in);
        MoveIntoPlace();
        Discard();
        return fault;
    }
    // Writing by another user already clears them; a privileged process's write does not.
    FileSetPermissions(in, old_.permissions & ~kSetIdBits);
    CloseFileHandle(in);
    Discard();
    placed_ = target_;
    return OutputFault::None;
}

OutputFault ReplacingFile::CommitBeside() {
    if (InPlace()) {
        return Commit();
    }
    if (const OutputFault fault = TakeOn(); fault != OutputFault::None) {
        return fault;
    }
    if (!FileFlush(file_)) {
        return Fault(OutputFault::ReplaceFailed);
    }
    placed_ =
        LinkUnderFreeName(file_, [this](int attempt) { return PartialName(target_, attempt); });
    if (placed_.empty()) {
        return Fault(OutputFault::ReplaceFailed);
    }
    Discard(); // the temporary name, if it had one
    files_->FlushFolder(folder_);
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

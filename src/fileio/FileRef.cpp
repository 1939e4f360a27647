/*
 * Owns one open file handle together with the file system that issued it, and sends file
 * operations to that same file system. Opening fills a FileRef, moving hands the handle on, and
 * destruction closes it. Operations on a FileRef that is not open return false, zero, -1 or an
 * empty result without reaching the file system.
 */
#include "fileio/FileRef.h"

#include <utility>

namespace sonabrix {

FileRef::FileRef(FileRef&& other) noexcept
    : handle_(std::exchange(other.handle_, platform::kInvalidFileHandle)),
      name_(std::move(other.name_)), fs_(std::exchange(other.fs_, nullptr)) {
    // A moved-from string may hold anything, so it is emptied explicitly.
    other.name_.clear();
}

FileRef& FileRef::operator=(FileRef&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed before it is overwritten, or it would leak.
        CloseFileHandle(*this);
        handle_ = std::exchange(other.handle_, platform::kInvalidFileHandle);
        name_ = std::move(other.name_);
        other.name_.clear();
        fs_ = std::exchange(other.fs_, nullptr);
    }
    return *this;
}

FileRef::~FileRef() {
    CloseFileHandle(*this);
}

bool FileExists(const std::string& name) {
    // Existing here means it can be opened for reading: a file that refuses this counts as absent.
    FileRef probe = OpenFileHandle(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    const bool opened = probe.IsOpen();
    CloseFileHandle(probe);
    return opened;
}

FileRef OpenFileHandle(const std::string& name, uint32_t desiredAccess, uint32_t shareMode,
                       uint32_t creationDisposition) {
    FileRef file;
    // Set before the open, so that after a failure FileLastFault asks the file system that failed.
    file.fs_ = &platform::ActiveFileSystem();
    file.handle_ = file.fs_->Open(name, desiredAccess, shareMode, creationDisposition);
    file.name_ = name;
    return file;
}

FileRef CreatePrivateFile(const std::string& folder, const std::string& stem, uint32_t permissions,
                          std::string& name) {
    FileRef file;
    file.fs_ = &platform::ActiveFileSystem();
    // The name comes back through `name` only; name_ stays empty.
    file.handle_ = file.fs_->CreatePrivate(folder, stem, permissions, name);
    return file;
}

bool FileLink(FileRef& file, const std::string& name) {
    return file.IsOpen() && file.fs_->Link(file.handle_, name);
}

bool FileCopyAttributes(FileRef& file, const std::string& from) {
    return file.IsOpen() && file.fs_->CopyAttributes(file.handle_, from);
}

void CloseFileHandle(FileRef& file) {
    if (file.IsOpen()) {
        file.fs_->Close(file.handle_);
        // Makes a second close, such as the destructor's, do nothing. fs_ stays set for
        // FileLastFault.
        file.handle_ = platform::kInvalidFileHandle;
        file.name_.clear();
    }
}

int32_t FileRead(FileRef& file, std::span<uint8_t> destination) {
    return file.IsOpen() ? file.fs_->Read(file.handle_, destination) : 0;
}

int32_t FileWrite(FileRef& file, std::span<const uint8_t> source) {
    return file.IsOpen() ? file.fs_->Write(file.handle_, source) : 0;
}

int64_t FileSeek(FileRef& file, int64_t distance, uint32_t method) {
    return file.IsOpen() ? file.fs_->Seek(file.handle_, distance, method) : -1;
}

int64_t FilePos(FileRef& file) {
    return FileSeek(file, 0, platform::FILE_CURRENT);
}

bool FileFlush(FileRef& file) {
    return file.IsOpen() && file.fs_->Flush(file.handle_);
}

bool FileSetPermissions(FileRef& file, uint32_t permissions) {
    return file.IsOpen() && file.fs_->SetPermissions(file.handle_, permissions);
}

platform::CopyResult FileCopyFrom(FileRef& to, const FileRef& from, int64_t offset, int64_t bytes) {
    if (!to.IsOpen() || !from.IsOpen()) {
        return {};
    }
    // Both handles go to the file system of `to`, so `from` must come from the same one.
    return to.fs_->CopyFrom(to.handle_, from.handle_, offset, bytes);
}

platform::FileFault FileLastFault(const FileRef& file) {
    return (file.fs_ != nullptr ? *file.fs_ : platform::ActiveFileSystem()).LastFault();
}

} // namespace sonabrix

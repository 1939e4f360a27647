// "-" on the command line: a WAV file read from standard input, or written to standard output.
// The control converts files by name, so standard input is made a file it can open (the file
// itself when input is redirected from one, else a private temporary copy, unnamed where the
// file system allows, removed at the end), and standard output is
// written where it is when it is a pipe or a device (with the stream's unknown sizes, as sox and
// ffmpeg write to a pipe), else through a temporary file copied to it complete, sizes and all.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace sonabrix::cli {

// A new private folder, removed with what it holds at the end of the scope.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class StandardInput {
public:
    StandardInput() = default;
    ~StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // Nothing once the error is printed: input is a terminal, is no WAV file (as its first
    // bytes say), or could not be kept. A pipe is copied up to the end of the form its header
    // declares (to its end for a stream's size). With a SignalScope alive, a signal ends the
    // copy, and nothing is printed.
    static std::unique_ptr<StandardInput> Stage();
    // The name the control opens.
    const std::string& path() const { return path_; }

private:
    std::unique_ptr<StandardInput> Failed(const std::string& what) const;

    TemporaryFolder folder_;
    std::string path_;
    int stage_ = -1; // the copy of a pipe, open while the run reads it
};

class StandardOutput {
public:
    // Nothing once the error is printed: output is a terminal.
    static std::unique_ptr<StandardOutput> Open();
    // The name the control writes.
    const std::string& path() const { return path_; }
    // Whether output is written where it is, as a stream.
    bool Streams() const { return folder_ == nullptr; }
    // After a run that left a complete file: copies it to standard output; false, with errno
    // set, when that fails.
    bool Deliver() const;

private:
    std::unique_ptr<TemporaryFolder> folder_; // none when output is written where it is
    std::string path_;
};

} // namespace sonabrix::cli

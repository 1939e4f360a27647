// "-" on the command line: an audio file read from standard input, or written to standard
// output. Standard input redirected from a file is that file, by a name the control opens; a
// pipe is checked at its first bytes. A WAV pipe is read by the control as a stream, as it
// arrives; where only a file serves (the control says which), what the pipe gave and the rest
// of it up to the end of its form go to a private temporary copy, unnamed where the file system
// allows, removed at the end. A pipe of any other kind goes to that copy whole, once its first
// part is one the library's sources claim; anything else is refused before more is read. Standard
// output is
#pragma once

#include <memory>
#include <string>

#include <sonabrix/SourceStream.h>

#include "TemporaryFolder.h"

namespace sonabrix::cli {

class PipeStream;

class StandardInput {
public:
    StandardInput();
    ~StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // Nothing once the error is printed: input is a terminal, or no source reads it (as its
    // first bytes say). With a SignalScope alive, a signal ends the reading, and nothing is
    // printed.
    static std::unique_ptr<StandardInput> Open();
    // Open, and a pipe kept whole in the copy: for a reader that needs a file.
    static std::unique_ptr<StandardInput> Stage();

    // The name the control opens; empty while input is a stream.
    const std::string& path() const { return path_; }
    // The pipe, for the control to read; none when input is a file.
    std::shared_ptr<SourceStream> stream() const;
    // The stream is the control's now: what it has read need not be kept for a copy.
    void Streamed();
    // Makes the stream a file after all: what it gave so far and the rest of the pipe, up to
    // the end of the form its header declares (to its end for a stream's size), in the copy.
    // false once the error is printed.
    bool Keep();

private:
    enum class Claim { Claimed, Refused, Failed };
    // The pipe, from its first bytes, in the copy while a source may claim what is kept, and
    // whole once one does; Failed once the error is printed.
    Claim KeepIfClaimed();
    // The copy made, holding what the pipe has given; false once the error is printed.
    bool OpenCopy();
    // The rest of the pipe into the copy, which becomes the input; false once the error is
    // printed.
    bool CopyRest();
    std::unique_ptr<StandardInput> Failed(const std::string& what) const;

    std::unique_ptr<TemporaryFolder> folder_; // of the copy, once there is one
    std::string path_;
    std::string copyPath_;             // of the copy, while it is being made
    std::shared_ptr<PipeStream> pipe_; // while input is a stream
    uint64_t formBytes_ = 0;           // of the pipe, as its header declares them
    int stage_ = -1;                   // the copy of a pipe, open while the run reads it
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

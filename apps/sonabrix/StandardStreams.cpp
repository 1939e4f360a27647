#include "StandardStreams.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sonabrix/SourceClaim.h>
#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Descriptor.h"
#include "RunSignals.h"

namespace sonabrix::cli {
namespace {

constexpr std::size_t kCopyBytes = 1 << 20;
constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();
// What of a pipe that is no WAV file is kept before the sources are asked whether it is theirs:
// this much past the tag it may start with (a picture can be large), and never more than the
// most, beyond which it is no audio file's head.
constexpr uint64_t kProbeBytes = 64 * 1024;
constexpr uint64_t kMostProbeBytes = 16 * 1024 * 1024;

// A call that a signal interrupted is repeated, unless the signal is one that ends the program
// (Ctrl-C, TERM, HUP): then it fails with EINTR.
bool Interrupted(ssize_t result) {
    return result < 0 && errno == EINTR && CaughtSignal() == 0;
}

// All of `bytes` into `to`; false with errno set when a write fails.
bool WriteAll(int to, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(to, bytes.data(), bytes.size());
        if (w < 0 && !Interrupted(w)) {
            return false;
        }
        bytes = bytes.subspan(w < 0 ? 0 : static_cast<std::size_t>(w));
    }
    return true;
}

// Up to `limit` bytes of `from` into `to`, until `from` ends; false with errno set when a read
// or write fails.
bool Copy(int from, int to, uint64_t limit = kUnbounded) {
    std::vector<char> buffer(kCopyBytes);
    while (limit > 0) {
        const ssize_t n =
            ::read(from, buffer.data(),
                   static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), limit)));
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (Interrupted(n)) {
                continue;
            }
            return false;
        }
        limit -= static_cast<uint64_t>(n);
        if (!WriteAll(to, std::as_bytes(std::span(buffer).first(static_cast<std::size_t>(n))))) {
            return false;
        }
    }
    return true;
}

// Reads `buffer` full unless `from` ends first: the bytes read, or -1 with errno set.
ssize_t ReadHead(int from, std::span<uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(from, buffer.data() + done, buffer.size() - done);
        if (n == 0) {
            break;
        }
        if (n < 0 && !Interrupted(n)) {
            return -1;
        }
        done += n < 0 ? 0 : static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The first 12 bytes of a WAV file: a RIFF, RIFX, RF64 or BW64 form of type WAVE. The bytes
// the copy needs: the form's size and its 8-byte head where the form says it; nothing, for
// the size of a stream (0 or 0xFFFFFFFF) or the ds64 one of RF64 and BW64, which a stream
// read to its end has.
constexpr std::size_t kHeadBytes = 12;
std::optional<uint64_t> WavFormBytes(std::span<const uint8_t, kHeadBytes> head) {
    const auto is = [&](std::size_t at, const char* id) {
        return std::memcmp(head.data() + at, id, 4) == 0;
    };
    if (!is(8, "WAVE")) {
        return std::nullopt;
    }
    uint32_t size = 0;
    if (is(0, "RIFF")) {
        for (int i = 3; i >= 0; --i) {
            size = size << 8 | head[4 + static_cast<std::size_t>(i)];
        }
    } else if (is(0, "RIFX")) {
        for (std::size_t i = 0; i < 4; ++i) {
            size = size << 8 | head[4 + i];
        }
    } else if (is(0, "RF64") || is(0, "BW64")) {
        return kUnbounded;
    } else {
        return std::nullopt;
    }
    return size == 0 || size == 0xFFFFFFFFu ? kUnbounded : uint64_t{size} + 8 + (size & 1);
}

} // namespace

// Standard input's pipe as the control reads it: the bytes already read to check it first, then
// the pipe itself. What it hands out is kept until the control has taken the stream, in case
// only a file serves after all.
class PipeStream final : public SourceStream {
public:
    explicit PipeStream(std::span<const uint8_t> head) : given_(head.begin(), head.end()) {}

    int64_t Read(std::span<uint8_t> destination) override {
        if (replayed_ < given_.size()) {
            const std::size_t n = std::min(destination.size(), given_.size() - replayed_);
            std::copy_n(given_.begin() + static_cast<std::ptrdiff_t>(replayed_), n,
                        destination.begin());
            replayed_ += n;
            return static_cast<int64_t>(n);
        }
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, destination.data(), destination.size());
            if (n < 0 && Interrupted(n)) {
                continue;
            }
            if (n > 0 && keeping_) {
                given_.insert(given_.end(), destination.begin(), destination.begin() + n);
                replayed_ = given_.size();
            }
            return n;
        }
    }
    // All handed out so far, while it is kept.
    std::span<const uint8_t> Given() const { return given_; }
    void StopKeeping() {
        keeping_ = false;
        given_.clear();
        given_.shrink_to_fit();
        replayed_ = 0;
    }

private:
    std::vector<uint8_t> given_;
    std::size_t replayed_ = 0; // of given_, handed out
    bool keeping_ = true;
};

StandardInput::StandardInput() = default;

StandardInput::~StandardInput() {
    if (stage_ >= 0) {
        ::close(stage_);
    }
}

std::unique_ptr<StandardInput> StandardInput::Open() {
    if (::isatty(STDIN_FILENO)) {
        PrintError(1, "standard input is a terminal: pipe a WAV file in (... | sonabrix convert - "
                      "out.wav), or name the source");
        return nullptr;
    }
    auto input = std::make_unique<StandardInput>();
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        // Redirected from a file: that file, by the link the kernel keeps to it.
        input->path_ = "/proc/self/fd/0";
        return input;
    }
    // What killed runs left of their copies goes, whether this one makes one or not.
    RemoveDeadFoldersOnce();
    // A pipe: its first bytes say whether it is a WAV file at all, before anything is kept.
    std::array<uint8_t, kHeadBytes> head{};
    const ssize_t got = ReadHead(STDIN_FILENO, head);
    if (got < 0) {
        return input->Failed("cannot read standard input");
    }
    const auto given = std::span(head).first(static_cast<std::size_t>(got));
    const auto bytes = given.size() == head.size() ? WavFormBytes(head) : std::nullopt;
    input->pipe_ = std::make_shared<PipeStream>(given);
    if (bytes) {
        input->formBytes_ = *bytes;
        return input;
    }
    // Any other kind is read from the copy, once a source has claimed what came first.
    input->formBytes_ = kUnbounded;
    switch (input->KeepIfClaimed()) {
    case Claim::Claimed:
        return input;
    case Claim::Failed:
        return nullptr;
    case Claim::Refused:
        break;
    }
    // As a file by its name that no source claims is refused.
    constexpr ErrorKind kind = ErrorKind::FormatNotSupported;
    PrintError(ErrorNumberOf(kind),
               Explained(kind, ErrorTextOf(kind),
                         {"/dev/stdin", "", "standard input", "standard output"}));
    return nullptr;
}

std::unique_ptr<StandardInput> StandardInput::Stage() {
    auto input = Open();
    if (input && input->pipe_ && !input->Keep()) {
        return nullptr;
    }
    return input;
}

std::shared_ptr<SourceStream> StandardInput::stream() const {
    return pipe_;
}

void StandardInput::Streamed() {
    if (pipe_) {
        pipe_->StopKeeping();
    }
}

bool StandardInput::Keep() {
    if (!OpenCopy() || !CopyRest()) {
        return false;
    }
    pipe_.reset();
    return true;
}

StandardInput::Claim StandardInput::KeepIfClaimed() {
    if (!OpenCopy()) {
        return Claim::Failed;
    }
    const auto given = pipe_->Given();
    const uint64_t probe = std::min(
        kMostProbeBytes, kProbeBytes + static_cast<uint64_t>(cSonabrix::LeadingTagBytes(given)));
    if (!Copy(STDIN_FILENO, stage_, probe - std::min<uint64_t>(probe, given.size()))) {
        Failed("cannot keep standard input in " + copyPath_);
        return Claim::Failed;
    }
    // A source whose library is missing says so when the control opens the copy.
    const auto claim = SourceClaims().Of(copyPath_).kind;
    if (claim != SourceClaim::Kind::Readable && claim != SourceClaim::Kind::NoLibrary) {
        return Claim::Refused;
    }
    if (!CopyRest()) {
        return Claim::Failed;
    }
    pipe_.reset();
    return Claim::Claimed;
}

bool StandardInput::OpenCopy() {
    folder_ = std::make_unique<TemporaryFolder>();
    const std::string path = (folder_->path() / "stdin.wav").string();
    // The copy: an unnamed file where the file system has them, so that nothing is left even
    // when the process is killed, else a new file of the private folder; either, no access for
    // others.
    const std::string temporary = std::filesystem::temp_directory_path().string();
    stage_ = ::open(temporary.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (stage_ >= 0) {
        const std::string link = "/proc/self/fd/" + std::to_string(stage_);
        if (::symlink(link.c_str(), path.c_str()) != 0) {
            Failed("cannot keep standard input in " + path);
            return false;
        }
    } else {
        stage_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (stage_ < 0 || !WriteAll(stage_, std::as_bytes(pipe_->Given()))) {
        Failed("cannot keep standard input in " + temporary);
        return false;
    }
    copyPath_ = path;
    return true;
}

bool StandardInput::CopyRest() {
    // What the form holds and no more; a stream of unknown size, or any other kind, to its end.
    const off_t kept = ::lseek(stage_, 0, SEEK_CUR);
    if (kept < 0 ||
        !Copy(STDIN_FILENO, stage_,
              formBytes_ - std::min<uint64_t>(formBytes_, static_cast<uint64_t>(kept)))) {
        Failed("cannot keep standard input in " + copyPath_);
        return false;
    }
    path_ = copyPath_;
    return true;
}

std::unique_ptr<StandardInput> StandardInput::Failed(const std::string& what) const {
    // A signal that ended the reading is the program's end, not an error to tell.
    if (CaughtSignal() == 0) {
        PrintError(1, what + " (" + std::strerror(errno) + ")");
    }
    return nullptr;
}

std::unique_ptr<StandardOutput> StandardOutput::Open() {
    if (::isatty(STDOUT_FILENO)) {
        PrintError(1, "standard output is a terminal: redirect it (> out.wav, | ...), or name "
                      "the destination");
        return nullptr;
    }
    auto output = std::make_unique<StandardOutput>();
    struct stat st {};
    // Terminals are already refused, so a character device here is one such as /dev/null. Regular
    // files and sockets go through the folder.
    if (::fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        output->path_ = "/dev/stdout";
        return output;
    }
    output->folder_ = std::make_unique<TemporaryFolder>();
    output->path_ = (output->folder_->path() / "stdout.wav").string();
    return output;
}

bool StandardOutput::Deliver() const {
    if (Streams()) {
        return true;
    }
    const Descriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    return file.get() >= 0 && Copy(file.get(), STDOUT_FILENO);
}

} // namespace sonabrix::cli

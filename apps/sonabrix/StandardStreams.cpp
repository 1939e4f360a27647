/*
 * Gives each standard stream a file name that can be opened. Stage and Open both refuse a
 * terminal, then use fstat to choose between a direct name and one inside a TemporaryFolder; Copy
 * moves the bytes wherever a temporary file is used. The returned object owns the folder, so its
 * path is good only while the object lives. For output the order is Open, write to path(), then
 * Deliver before the object goes.
 */
#include "StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CommandSink.h"

namespace sonabrix::cli {
namespace {

constexpr std::size_t kCopyBytes = 1 << 20;

// Every byte of `from` into `to`; false with errno set when a read or write fails.
bool Copy(int from, int to) {
    std::vector<char> buffer(kCopyBytes);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take fewer bytes than asked, as pipes often do, so the loop goes on from
        // `done`. An interrupted write counts as 0 bytes and is tried again.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR) {
                return false;
            }
            done += w < 0 ? 0 : w;
        }
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // A failed open leaves -1 here, which must not be closed.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

TemporaryFolder::TemporaryFolder() {
    // mkdtemp overwrites the six X in place, so it needs a string of its own that it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonabrix-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder in " +
                                 std::filesystem::temp_directory_path().string() + " (" +
                                 std::strerror(errno) + ")");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing. remove_all deletes a symbolic link
    // itself and not its target, so a redirected input file survives.
    std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<StandardInput> StandardInput::Stage() {
    if (::isatty(STDIN_FILENO)) {
        PrintError(1, "standard input is a terminal: pipe a WAV file in (... | sonabrix convert - "
                      "out.wav), or name the source");
        return nullptr;
    }
    auto input = std::make_unique<StandardInput>();
    input->path_ = (input->folder_.path() / "stdin.wav").string();
    struct stat st {};
    // A pipe fails this test and is copied below; so is a regular file when the link cannot be
    // made.
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        // Redirected from a file: that file, by the link the kernel keeps to it.
        if (::symlink("/proc/self/fd/0", input->path_.c_str()) == 0) {
            return input;
        }
    }
    const Descriptor copy(
        ::open(input->path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (copy.get() < 0 || !Copy(STDIN_FILENO, copy.get())) {
        PrintError(1, std::string("cannot keep standard input in ") + input->path_ + " (" +
                          std::strerror(errno) + ")");
        return nullptr;
    }
    return input;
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

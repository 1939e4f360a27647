/*
 * Forks a child to do a piece of work under reduced rights and collects its exit status and output
 * through files in a temporary folder. UnreachableToOrdinaryUser uses that child to probe paths,
 * taking its printed text as the answer. LockedFolder and OpenToEveryone set the permission bits
 * such a child meets.
 */
#include "OrdinaryUser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>

#include "TestSupport.h"

namespace sonabrix::test {
namespace {

constexpr uid_t kNobody = 65534;

namespace fs = std::filesystem;

constexpr fs::perms kReadAndEnter = fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

} // namespace

ChildRun RunAsOrdinaryUser(const std::function<int()>& work) {
    TempDir io;
    const auto outPath = io.File("stdout");
    const auto errPath = io.File("stderr");
    // Opened before the fork, so the child inherits descriptors it can write to after losing the
    // right to open these files itself.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0) {
        throw std::runtime_error("cannot create the child's output files");
    }
    // Text still buffered here would be copied into the child and end up in its captured output.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // The user goes last: once root is given up, the groups could no longer be changed. A
        // process that isn't root skips this and works as itself.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(125);
        }
        const int status = work();
        // _exit doesn't flush stdio, so output left in buffers would be lost.
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun run;
    // Signal 9 gives 137. An exit status keeps only its low 8 bits, so work returning 256 reads as
    // 0.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto text = [](const std::string& path) {
        const auto bytes = ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = text(outPath);
    run.err = text(errPath);
    return run;
}

std::string UnreachableToOrdinaryUser(const std::vector<std::string>& files,
                                      const std::vector<std::string>& programs) {
    const auto run = RunAsOrdinaryUser([&] {
        for (const auto& [paths, mode, what] :
             {std::tuple{&files, R_OK, "read"}, std::tuple{&programs, X_OK, "run"}}) {
            for (const auto& path : *paths) {
                // access checks the real user ID, which setuid called by root changes too.
                if (::access(path.c_str(), mode) != 0) {
                    std::printf("the user nobody cannot %s %s: %s", what, path.c_str(),
                                std::strerror(errno));
                    return 1;
                }
            }
        }
        return 0;
    });
    if (run.status == 125) {
        return "cannot switch to the user nobody";
    }
    return run.status == 0 ? std::string() : run.out;
}

LockedFolder::LockedFolder(std::string path) : path_(std::move(path)) {
    fs::create_directory(path_);
    fs::permissions(path_, kReadAndEnter);
}

LockedFolder::~LockedFolder() {
    std::error_code ec;
    // The error_code overload keeps a failure from throwing out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
}

void OpenToEveryone(const std::string& folder) {
    fs::permissions(folder, kReadAndEnter, fs::perm_options::add);
    // Only direct entries are covered, and a subfolder gains read permission but not entry.
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::add);
    }
}

} // namespace sonabrix::test

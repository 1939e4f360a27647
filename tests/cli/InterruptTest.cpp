#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

extern char** environ;

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program running in the background with its output in files; killed and reaped if the test
// leaves it running.
class BackgroundRun {
public:
    BackgroundRun(std::vector<std::string> args, const std::string& out, const std::string& err) {
        args.insert(args.begin(), test::SonabrixProgram());
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // SIGINT as a terminal delivers it, even when this test runs with it ignored or blocked
        // (as a shell's background job does).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigaddset(&signals, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            throw std::runtime_error("cannot start " + args.front());
        }
    }
    ~BackgroundRun() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // The wait status once the program has ended, polled until `limit` has passed.
    std::optional<int> Ended(std::chrono::milliseconds limit = 0ms) {
        const auto until = Clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            } else if (Clock::now() >= until) {
                break;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return status_;
    }
    void Signal(int signal) const { ::kill(pid_, signal); }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Waits until the file exists and has grown between two looks, while the program runs.
bool GrowsWhileRunning(BackgroundRun& run, const std::string& path) {
    const auto until = Clock::now() + 60s;
    std::uintmax_t seen = 0;
    while (Clock::now() < until && !run.Ended()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && seen > 0 && size > seen) {
            return true;
        }
        if (!ec) {
            seen = size;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(Interrupt, SigintAbortsWithACompleteFile) {
    // Long enough that the signal comes while the run still goes (a few seconds in the debug
    // build); when the run ends before its output is seen growing, the source is made longer.
    for (int minutes = 10; minutes <= 40; minutes *= 2) {
        SCOPED_TRACE(minutes);
        test::TempDir dir;
        const auto source = dir.File("long.wav");
        const auto out = dir.File("out.wav");
        test::CommandOutput("sox -n -r 44100 -c 2 -b 16 -e signed-integer '" + source + "' synth " +
                            std::to_string(minutes * 60) + " sine 440");
        BackgroundRun run(
            {"convert", source, out, "--format", "16.000 kHz, 8 Bit, Mono", "--events"},
            dir.File("events"), dir.File("stderr"));
        if (!GrowsWhileRunning(run, out)) {
            ASSERT_TRUE(run.Ended()) << "no growing output within a minute";
            continue; // the run ended before it could be interrupted
        }
        run.Signal(SIGINT);
        const auto status = run.Ended(60s);
        ASSERT_TRUE(status) << "no end within a minute of SIGINT";
        const auto events = test::SplitLines(test::ReadText(dir.File("events")));
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 130) << test::ReadText(dir.File("stderr"));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(nlohmann::json::parse(events.back()), (nlohmann::json{{"event", "Aborted"}}));
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        EXPECT_LT(test::DataOf(out).size(),
                  std::size_t{16000} * 60 * static_cast<std::size_t>(minutes));
        return;
    }
    FAIL() << "every run ended before the signal";
}

} // namespace
} // namespace sonabrix

/*
 * Tests start the program here in two ways. RunSonabrix builds a shell command with temporary
 * files for input and errors and blocks until it ends, while BackgroundRun spawns the program
 * directly, so that a test can signal it and poll for its end. ActOnALongRun builds on the second
 * way, lengthening the source until the caller's action catches a conversion still running.
 * BackgroundRun keeps the wait status once it has it, because a child can be reaped only once.
 */
#include "SonabrixRun.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>

#include "TestSupport.h"

// posix_spawn takes the environment as an argument; passing this one gives the child the test's
// own.
extern char** environ;

namespace sonabrix::test {
namespace {

// One shell word: the text in single quotes, each quote in it closed, escaped and reopened.
std::string Quote(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        // The word it's becomes 'it'\''s'. Between single quotes the shell treats nothing else as
        // special, so spaces, $ and backslashes pass unchanged.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

std::string ReadText(const std::string& path) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // "a\n\nb" gives "a", "" and "b", but "a\n" gives only "a", because begin has then reached the
    // end. Empty text gives no lines.
    while (begin < text.size()) {
        const auto end = text.find('\n', begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

::testing::AssertionResult LinesBeginWith(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& heads) {
    // Unequal counts fail before any line is compared, which also keeps heads[i] in range.
    bool begin = lines.size() == heads.size();
    for (std::size_t i = 0; begin && i < lines.size(); ++i) {
        begin = lines[i].starts_with(heads[i]);
    }
    if (begin) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "lines:";
    for (const auto& l : lines) {
        failure << "\n  " << l;
    }
    failure << "\ndo not begin with:";
    for (const auto& h : heads) {
        failure << "\n  " << h;
    }
    return failure;
}

std::vector<std::string> ProgramRun::OutLines() const {
    return SplitLines(out);
}

std::vector<std::string> ProgramRun::ErrLines() const {
    return SplitLines(err);
}

std::vector<nlohmann::json> ProgramRun::OutJsonLines() const {
    std::vector<nlohmann::json> values;
    for (const auto& line : OutLines()) {
        values.push_back(nlohmann::json::parse(line));
    }
    return values;
}

std::string SonabrixProgram() {
    const char* dir = std::getenv("SONABRIX_BUILD_DIR");
    // Building a std::string from a null pointer is undefined, so an unset variable has to be
    // caught first.
    if (dir == nullptr) {
        throw std::runtime_error("SONABRIX_BUILD_DIR is not set");
    }
    return std::string(dir) + "/bin/sonabrix";
}

ProgramRun RunSonabrix(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    const auto in = io.File("stdin");
    const auto err = io.File("stderr");
    // The stream is a temporary, closed at the end of this statement, so the input is completely
    // written before the command starts.
    std::ofstream(in, std::ios::binary) << input;
    std::string command = "timeout 120 " + Quote(SonabrixProgram());
    for (const auto& a : args) {
        command += " " + Quote(a);
    }
    command += " <" + Quote(in) + " 2>" + Quote(err);
    const CommandResult r = RunCommand(command);
    return ProgramRun{r.status, r.out, ReadText(err)};
}

BackgroundRun::BackgroundRun(std::vector<std::string> args, const std::string& out,
                             const std::string& err, const std::string& in) {
    // The path must go in before any pointer is taken, since inserting moves the strings and would
    // leave earlier pointers stale.
    args.insert(args.begin(), SonabrixProgram());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A terminal named for any of them is opened without becoming the program's controlling one.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    // SIGINT as a terminal delivers it, even when this test runs with it ignored or blocked
    // (as a shell's background job does).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // The set was empty when it served as the mask, so the child starts with no signal blocked.
    // With SIGINT added it is reused as the list of signals put back to their default action.
    sigaddset(&signals, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Throwing here leaves the constructor unfinished, so the destructor does not run and kill is
    // not called with the initial pid_ of -1, which would address every process the test may
    // signal.
    if (failed != 0) {
        throw std::runtime_error("cannot start " + args.front());
    }
}

BackgroundRun::~BackgroundRun() {
    // A stored status means that Ended has already reaped the child, whose number may since belong
    // to another process.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Even a limit of 0 polls once. The status is the raw one from waitpid, to be read with WIFEXITED
// and its relatives, and later calls return it without waiting.
std::optional<int> BackgroundRun::Ended(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        } else if (std::chrono::steady_clock::now() >= until) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return status_;
}

void BackgroundRun::Signal(int signal) const {
    ::kill(pid_, signal);
}

std::optional<LongRun> ActOnALongRun(const std::string& folder, const std::string& codec,
                                     const std::vector<std::string>& options,
                                     const std::function<bool(BackgroundRun&)>& act) {
    const std::string source = folder + "/long.wav";
    for (int seconds = 600; seconds <= 2400; seconds *= 2) {
        CommandOutput("ffmpeg -nostdin -y -v error -f lavfi -i sine=frequency=440:duration=" +
                      std::to_string(seconds) + ":sample_rate=44100 -ac 2 -c:a " + codec + " " +
                      Quote(source));
        std::vector<std::string> args = {"convert", source, folder + "/out.wav", "--events"};
        args.insert(args.end(), options.begin(), options.end());
        BackgroundRun run(args, folder + "/events", folder + "/stderr");
        // A false from act does not say why. If the run has ended, a longer source is tried; if it
        // is still going, a longer one would not help, so it is reported without a status and
        // killed as run leaves the scope.
        if (!act(run)) {
            if (!run.Ended()) {
                return LongRun{seconds, std::nullopt, {}, ReadText(folder + "/stderr")};
            }
            continue;
        }
        const auto status = run.Ended(std::chrono::minutes(1));
        return LongRun{seconds, status, SplitLines(ReadText(folder + "/events")),
                       ReadText(folder + "/stderr")};
    }
    return std::nullopt;
}

SoxiFormat ReadWithSoxi(const std::string& path) {
    auto field = [&](const char* option) {
        // std::stol stops at the first character after the number, so a trailing newline does no
        // harm, and it throws when soxi prints no number.
        return std::stol(CommandOutput("soxi " + std::string(option) + " " + Quote(path)));
    };
    return {field("-r"), field("-c"), field("-b")};
}

} // namespace sonabrix::test

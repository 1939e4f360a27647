// Runs the built sonabrix program with its arguments and collects what it printed on standard
// output and standard error, and how it exited.
#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sonabrix::test {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;

    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
    // Standard output read as one JSON value a line; a line that is no JSON throws.
    std::vector<nlohmann::json> OutJsonLines() const;
};

// $SONABRIX_BUILD_DIR/bin/sonabrix.
std::string SonabrixProgram();

// Runs the program with `args` (each passed as one word), `input` on its standard input, and
// fails the run with status 124 when it takes longer than two minutes.
ProgramRun RunSonabrix(const std::vector<std::string>& args, const std::string& input = "");

// The program running in the background with its standard output and error in files (or a
// terminal's), and its standard input empty unless another file is named; killed and reaped if
// the test leaves it running.
class BackgroundRun {
public:
    BackgroundRun(std::vector<std::string> args, const std::string& out, const std::string& err,
                  const std::string& in = "/dev/null");
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // The wait status once the program has ended, polled until `limit` has passed.
    std::optional<int> Ended(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
    void Signal(int signal) const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// How a conversion in the background ended after the test acted on it.
struct LongRun {
    int seconds = 0;                 // of its source
    std::optional<int> status;       // the wait status; none when it did not end in time
    std::vector<std::string> events; // its --events lines
    std::string err;
};

// In `folder`: writes long.wav, a 440 Hz tone at 44100 Hz stereo in ffmpeg's `codec`, and
// starts `convert long.wav out.wav --events` and `options` in the background. `act` acts on the
// run and returns false when the run ended before it could; the source is then made longer (10,
// 20, then 40 minutes). Waits a minute for the end of the run acted on; nothing when every run
// ended first, a LongRun without status when the run neither ended nor let `act` act.
std::optional<LongRun> ActOnALongRun(const std::string& folder, const std::string& codec,
                                     const std::vector<std::string>& options,
                                     const std::function<bool(BackgroundRun&)>& act);

// Whether there are as many lines as heads and each line begins with its head: an error's
// number and text, whatever path, reason and advice follow.
::testing::AssertionResult LinesBeginWith(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& heads);

// The text split at newlines, without the newlines; a last line without one still counts.
std::vector<std::string> SplitLines(const std::string& text);

// A whole file as text.
std::string ReadText(const std::string& path);

// `soxi -r`, `-c` and `-b` of a file: rate, channels and bits per sample as soxi reads them.
struct SoxiFormat {
    long rate = 0;
    long channels = 0;
    long bits = 0;
    bool operator==(const SoxiFormat&) const = default;
};
SoxiFormat ReadWithSoxi(const std::string& path);

} // namespace sonabrix::test

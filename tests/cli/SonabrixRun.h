// Runs the built sonabrix program with its arguments and collects what it printed on standard
// output and standard error, and how it exited.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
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

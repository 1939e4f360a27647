#include "SonabrixRun.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "TestSupport.h"

namespace sonabrix::test {
namespace {

// One shell word: the text in single quotes, each quote in it closed, escaped and reopened.
std::string Quote(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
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
    if (dir == nullptr) {
        throw std::runtime_error("SONABRIX_BUILD_DIR is not set");
    }
    return std::string(dir) + "/bin/sonabrix";
}

ProgramRun RunSonabrix(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    const auto in = io.File("stdin");
    const auto err = io.File("stderr");
    std::ofstream(in, std::ios::binary) << input;
    std::string command = "timeout 120 " + Quote(SonabrixProgram());
    for (const auto& a : args) {
        command += " " + Quote(a);
    }
    command += " <" + Quote(in) + " 2>" + Quote(err);
    const CommandResult r = RunCommand(command);
    return ProgramRun{r.status, r.out, ReadText(err)};
}

SoxiFormat ReadWithSoxi(const std::string& path) {
    auto field = [&](const char* option) {
        return std::stol(CommandOutput("soxi " + std::string(option) + " " + Quote(path)));
    };
    return {field("-r"), field("-c"), field("-b")};
}

} // namespace sonabrix::test

// A pseudo-terminal for the program to run on: its other end is a name to give the program as
// standard input, output or error, and the test types into it and reads what it shows.
#pragma once

#include <chrono>
#include <string>

namespace sonabrix::test {

class Terminal {
public:
    explicit Terminal(int columns = 80);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The name of the program's end.
    const std::string& path() const { return path_; }
    // Keys typed, "\n" for Enter.
    void Type(const std::string& keys) const;
    // What the terminal has shown since the last call, waiting up to `wait` for the first byte.
    std::string Shown(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    int master_ = -1;
    std::string path_;
};

} // namespace sonabrix::test

// The format-choice dialog on a terminal: a numbered list of the tags, then of the chosen tag's
// formats, each answered by a line of standard input. An empty line, "q" or the end of input
// cancels.
#pragma once

#include <sonabrix/FormatChooser.h>

namespace sonabrix::cli {

class TerminalChooser {
public:
    TerminalChooser();
    ~TerminalChooser();
    TerminalChooser(const TerminalChooser&) = delete;
    TerminalChooser& operator=(const TerminalChooser&) = delete;

    bool cancelled() const { return cancelled_; }

private:
    std::optional<std::size_t> Choose(const std::string& title,
                                      std::span<const FormatChoice> choices);
    FormatChooser previous_;
    bool cancelled_ = false;
};

} // namespace sonabrix::cli

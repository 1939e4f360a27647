/*
 * Answers format choices on the terminal for as long as a TerminalChooser lives, and puts the
 * former chooser back when it ends. Choose calls Pick twice, for the tag and then the format, and
 * turns the answers into an index into `choices`. Prompts go to stderr, which leaves standard
 * output free for data.
 */
#include "TerminalChooser.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace sonabrix::cli {
namespace {

// Shows the numbered items and reads the number of one; nothing when cancelled or invalid.
std::optional<std::size_t> Pick(const std::string& what, const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::fprintf(stderr, "%3zu) %s\n", i + 1, items[i].c_str());
    }
    std::fprintf(stderr, "%s (1-%zu, empty or q to cancel): ", what.c_str(), items.size());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line) || line.empty() || line == "q") {
        return std::nullopt;
    }
    try {
        const std::size_t n = std::stoul(line);
        if (n >= 1 && n <= items.size()) {
            return n - 1;
        }
    } catch (const std::exception&) {
    }
    std::fprintf(stderr, "not a number from the list: %s\n", line.c_str());
    return std::nullopt;
}

} // namespace

TerminalChooser::TerminalChooser() {
    // The callback holds `this`, so the object must stay at one address while registered.
    previous_ =
        SetFormatChooser([this](const std::string& title, std::span<const FormatChoice> choices) {
            return Choose(title, choices);
        });
}

TerminalChooser::~TerminalChooser() {
    SetFormatChooser(previous_);
}

std::optional<std::size_t> TerminalChooser::Choose(const std::string& title,
                                                   std::span<const FormatChoice> choices) {
    // Set first, so that both early returns leave it true.
    cancelled_ = true;
    std::vector<std::string> tags;
    for (const auto& c : choices) {
        // Only the last tag is compared, so choices of one tag must be adjacent to be listed once.
        if (tags.empty() || tags.back() != c.tagName) {
            tags.push_back(c.tagName);
        }
    }
    std::fprintf(stderr, "%s\n", title.c_str());
    const auto tag = Pick("Tag", tags);
    if (!tag) {
        return std::nullopt;
    }
    std::vector<std::string> formats;
    // Maps a place in the shorter list back to `choices`: with the tag's formats at 4, 5 and 6,
    // answer 2 makes Pick return 1, and index[1] is 5.
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].tagName == tags[*tag]) {
            formats.push_back(choices[i].formatName);
            index.push_back(i);
        }
    }
    const auto format = Pick("Format", formats);
    if (!format) {
        return std::nullopt;
    }
    cancelled_ = false;
    return index[*format];
}

} // namespace sonabrix::cli

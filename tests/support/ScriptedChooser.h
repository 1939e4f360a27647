// Answers the format-choice dialog with a fixed index (none: cancel) for its lifetime and keeps
// what it was shown; the chooser installed before comes back afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/acm/Acm.h"

namespace sonabrix::test {

struct ScriptedChooser {
    std::optional<std::size_t> answer;
    std::vector<FormatChoice> seen;
    std::string title;
    FormatChooser previous;
    explicit ScriptedChooser(std::optional<std::size_t> a) : answer(a) {
        previous = SetFormatChooser([this](const std::string& t, std::span<const FormatChoice> c) {
            title = t;
            seen.assign(c.begin(), c.end());
            return answer;
        });
    }
    ~ScriptedChooser() { SetFormatChooser(previous); }
    ScriptedChooser(const ScriptedChooser&) = delete;
    ScriptedChooser& operator=(const ScriptedChooser&) = delete;
};

} // namespace sonabrix::test

// A number as the messages show it: the shortest text that reads back as the same value ("4.5",
// "-1", "1e+300").
#pragma once

#include <charconv>
#include <string>

namespace sonabrix {

inline std::string NumberText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

} // namespace sonabrix

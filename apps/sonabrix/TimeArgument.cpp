#include "TimeArgument.h"

#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>

namespace sonabrix::cli {

std::optional<double> ParseSeconds(std::string_view text) {
    // Hours and minutes are optional; seconds after a colon, and minutes after another, are two
    // digits below sixty.
    static const std::regex form(R"(^(?:(?:(\d+):)?(\d+):)?((?:\d+(?:\.\d*)?|\.\d+))$)");
    static const std::regex twoDigits(R"(^[0-5]\d(?:\.\d*)?$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, form)) {
        return std::nullopt;
    }
    const std::string hours = m[1].str();
    const std::string minutes = m[2].str();
    const std::string seconds = m[3].str();
    if ((m[2].matched && !std::regex_match(seconds, twoDigits)) ||
        (m[1].matched && !std::regex_match(minutes, twoDigits))) {
        return std::nullopt;
    }
    try {
        const double total = (m[1].matched ? std::stod(hours) * 3600 : 0) +
                             (m[2].matched ? std::stod(minutes) * 60 : 0) + std::stod(seconds);
        return std::isfinite(total) ? std::optional(total) : std::nullopt;
    } catch (const std::out_of_range&) {
        return std::nullopt; // more digits than a double holds
    }
}

} // namespace sonabrix::cli

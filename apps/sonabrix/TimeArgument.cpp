/*
 * Turns a typed time into seconds by splitting it at the colons, checking the form of each part,
 * and only then converting and adding them up. The conversion reports no errors of its own, so the
 * checks must come first.
 */
#include "TimeArgument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace sonabrix::cli {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    // all_of is true for an empty text, hence the separate test.
    return !text.empty() && std::ranges::all_of(text, IsDigit);
}

// Digits with an optional fraction ("12", "12.", "12.5") or a fraction alone (".5").
bool IsDecimal(std::string_view text) {
    // Splits at the first dot; a second one lands in the fraction and fails as a non-digit, as in
    // "1.2.3".
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return AllDigits(text);
    }
    const auto whole = text.substr(0, dot);
    const auto fraction = text.substr(dot + 1);
    return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction)) &&
           !(whole.empty() && fraction.empty());
}

// Two digits below sixty: what follows a colon.
bool IsSexagesimal(std::string_view whole) {
    return whole.size() == 2 && whole[0] >= '0' && whole[0] <= '5' && IsDigit(whole[1]);
}

// Ignores from_chars' result, so it needs text that passed the checks above: from_chars itself
// would also take "-1", "1e3" or "inf". At most 64 digits stay far below the largest double.
double Value(std::string_view text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::optional<double> ParseSeconds(std::string_view text) {
    if (text.size() > kMaxTimeText) {
        return std::nullopt;
    }
    // hours:minutes:seconds, minutes:seconds or seconds.
    std::vector<std::string_view> parts;
    // A colon at either end yields an empty part, which the checks below refuse; an empty text
    // yields one empty part.
    for (std::size_t begin = 0;;) {
        const auto colon = text.find(':', begin);
        parts.push_back(
            text.substr(begin, colon == std::string_view::npos ? colon : colon - begin));
        if (colon == std::string_view::npos) {
            break;
        }
        begin = colon + 1;
    }
    if (parts.size() > 3 || !IsDecimal(parts.back())) {
        return std::nullopt;
    }
    const std::string_view seconds = parts.back();
    // Without a dot, find gives npos and the whole part is tested. "1:05.250" passes with "05",
    // while "1:5.25" fails with "5". The leading part has no such limit: "90:00" is 5400 seconds.
    if (parts.size() > 1 && !IsSexagesimal(seconds.substr(0, seconds.find('.')))) {
        return std::nullopt;
    }
    if (parts.size() == 3 && !(AllDigits(parts[0]) && IsSexagesimal(parts[1]))) {
        return std::nullopt;
    }
    if (parts.size() == 2 && !AllDigits(parts[0])) {
        return std::nullopt;
    }
    double total = Value(seconds);
    if (parts.size() > 1) {
        // The last part but one is the minutes in both forms: "1:02:03.5" gives 3.5 + 2 * 60 + 1 *
        // 3600 = 3723.5.
        total += Value(parts[parts.size() - 2]) * 60;
    }
    if (parts.size() == 3) {
        total += Value(parts[0]) * 3600;
    }
    return std::isfinite(total) ? std::optional(total) : std::nullopt;
}

std::string QuotedTimeText(std::string_view text) {
    // Built by appends: GCC 12 at -O3 warns falsely (-Wrestrict) on the chain of operator+.
    std::string quoted = "\"";
    // A text of 70 bytes is cut to its first 64, followed by the dots and "(70 characters)".
    quoted.append(text.substr(0, kMaxTimeText));
    if (text.size() <= kMaxTimeText) {
        return quoted.append("\"");
    }
    return quoted.append("...\" (").append(std::to_string(text.size())).append(" characters)");
}

} // namespace sonabrix::cli

#include <sonabrix/Names.h>

namespace sonabrix {

std::string TrimAtNul(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

bool NameContains(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

bool NameBegins(std::string_view name, std::string_view text) {
    return name.substr(0, text.size()) == text;
}

bool NameSearch::Takes(std::string_view name) {
    if (wanted_.empty() || !NameContains(name, wanted_)) {
        return false;
    }
    const bool exact = TrimAtNul(name) == wanted_;
    if (exact_ && !exact) {
        return false;
    }
    exact_ = exact_ || exact;
    return true;
}

} // namespace sonabrix

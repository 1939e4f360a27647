// How the names of tags and formats are compared: by the library's own searches, and by hosts
// that want to pick the name the library would pick. Name texts may come as whole fixed-size
// areas, NUL-padded.
#pragma once

#include <string>
#include <string_view>

namespace sonabrix {

// The text before the first NUL character, or the whole text when it has none.
std::string TrimAtNul(std::string_view text);

// Whether `name` holds `part` anywhere, byte for byte (case counts; NULs are characters too).
bool NameContains(std::string_view name, std::string_view part);

// Whether `name` begins with `text`, byte for byte.
bool NameBegins(std::string_view name, std::string_view text);

// A search through names offered in order for the one meant by a wanted text: the last name
// that contains the text, unless a name is the text exactly (up to its first NUL); from the
// first exact name on only exact names are taken.
class NameSearch {
public:
    explicit NameSearch(std::string wanted) : wanted_(std::move(wanted)) {}

    // Whether `name` becomes the pick; an empty wanted text takes nothing.
    bool Takes(std::string_view name);
    bool FoundExact() const { return exact_; }

private:
    std::string wanted_;
    bool exact_ = false;
};

} // namespace sonabrix

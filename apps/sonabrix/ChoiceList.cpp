/*
 * Lays out tags and other names as lines for a terminal, and resolves what the user typed to one
 * installed tag. A lookup that finds no tag, or several, ends in a printed list built from the
 * same tag lines, on standard error, so standard output stays free for results.
 */
#include "ChoiceList.h"

#include <algorithm>
#include <cstdio>

#include "CommandSink.h"
#include "TextEscape.h"

namespace sonabrix::cli {
namespace {

constexpr std::size_t kMostShown = 40;

} // namespace

std::vector<std::string> TagLines(const std::vector<TagName>& tags) {
    std::vector<std::string> lines;
    for (const auto& t : tags) {
        std::string alias = t.alias;
        // Pads to 8 characters but never cuts: "ima" gets five spaces and the separator, so its
        // name starts in the tenth column, while a longer alias pushes its name right.
        alias.resize(std::max<std::size_t>(alias.size(), 8), ' ');
        lines.push_back(alias + " " + t.name);
    }
    return lines;
}

void PrintChoices(const std::string& headline, const std::string& title,
                  const std::vector<std::string>& items) {
    PrintError(1, headline);
    if (!title.empty()) {
        std::fprintf(stderr, "%s\n", Escaped(title).c_str());
    }
    for (std::size_t i = 0; i < items.size() && i < kMostShown; ++i) {
        std::fprintf(stderr, "  %s\n", Escaped(items[i]).c_str());
    }
    // With 43 items, 40 are printed and this line says 3 more; with exactly 40 it is left out.
    if (items.size() > kMostShown) {
        std::fprintf(stderr, "  ... and %zu more\n", items.size() - kMostShown);
    }
}

std::optional<std::string> NamedTag(const std::vector<FormatChoice>& formats,
                                    const std::string& text) {
    const auto tags = ListedTags(formats);
    const auto found = TagsNamed(tags, text);
    if (found.size() == 1) {
        return found.front().name;
    }
    if (found.empty()) {
        PrintChoices("no installed tag is named \"" + text + "\"",
                     "the installed tags (sonabrix tags):", TagLines(tags));
    } else {
        PrintChoices("\"" + text +
                         "\" is part of the names of several tags; name one whole or by its "
                         "alias:",
                     "", TagLines(found));
    }
    return std::nullopt;
}

} // namespace sonabrix::cli
